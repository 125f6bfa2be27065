#pragma once

#include <QPointer>

#include <utility>
#include <vector>

class MainWindow;
class QAction;
class QWidget;

/// While a batch run is in progress, the user may still press what a yield, or the wait for an
/// engine call on its worker thread (EngineCall.h), lets through.
/// This lock disables, for its lifetime, every main-window command that would change what the
/// run works on: the group list and group commands, Del, the folder choosers and folder texts,
/// the output prefix, the reset, the header conversion and the making of bad-pixel maps, the
/// calibration library and its switch (a run reads it once, as it begins). Cancel, the option
/// windows, the other stage switches and the viewers stay usable. Each control gets back the state it had.
class RunInputsLock {
public:
    explicit RunInputsLock(MainWindow &window);
    ~RunInputsLock();
    RunInputsLock(const RunInputsLock &) = delete;
    RunInputsLock &operator=(const RunInputsLock &) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> widgets_;
    std::vector<std::pair<QPointer<QAction>, bool>> actions_;
};
