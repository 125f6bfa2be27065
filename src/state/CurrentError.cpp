/*
 * Turns whatever exception is being handled into an error number and description for reporting.
 */
#include "state/CurrentError.h"

#include "engine/core/AutomationError.h"
#include "engine/core/ErrorNumbers.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace {

// The automation number for a failure inside the program itself.
constexpr int kInternalError = 51;

ReportedError fromStd(int number, const std::string &description) {
    return {number, QString::fromStdString(description)};
}

} // namespace

ReportedError currentError() {
    try {
        // Rethrows the active exception so the handlers below can sort it by type; outside a catch
        // block there is none, and the program terminates.
        throw;
    } catch (const engine::AutomationError &error) {
        return fromStd(error.number(), error.description());
    } catch (const std::bad_alloc &) {
        return fromStd(engine::err::OutOfMemory, engine::standardDescription(engine::err::OutOfMemory));
    } catch (const std::length_error &) {
        // A container asked to grow beyond its maximum size is reported as running out of memory
        // too.
        return fromStd(engine::err::OutOfMemory, engine::standardDescription(engine::err::OutOfMemory));
    } catch (const std::exception &error) {
        return fromStd(kInternalError, std::string("Internal error: ") + error.what());
    } catch (...) {
        return fromStd(kInternalError, "Internal error: an unknown failure");
    }
}
