#pragma once

namespace engine { class Document; }
class Program;

/// Whether the light in `document` is to be debayered now, as the processing window's
/// "Colour" group says: "Debayer colour frames" ticked, the image still one plane, and its
/// pattern known (the header's with "From header", else the pattern chosen).
bool lightToBeDebayered(const Program &program, const engine::Document &document);

/// With "Debayer colour frames" ticked and a pattern chosen (not "From header"), writes that
/// pattern into the one-plane light's header, so that the repairs run on its mosaic compare
/// each pixel with neighbours of its own colour as they do for a pattern read from the file.
void markChosenPattern(const Program &program, engine::Document &document);

/// Debayers the light when lightToBeDebayered says so, by the chosen method, on the worker
/// thread: currentStep is "Debayering image NAME (PATTERN, METHOD)" and the status log gains
/// " Debayer..." (with a yield) before the engine call. Returns whether it debayered. A method
/// the engine does not know, and every engine failure, raise an AutomationError.
bool debayerLight(Program &program, engine::Document &document);
