#pragma once

#include <QString>
#include <QTimer>

#include <optional>

class Program;

/// While it lives (an engine call in flight), polls the engine's progress report every 50 ms
/// and, while the engine reports a long operation, shows it in the run's progress bar: its
/// count, its total and what it is ("Combining rows: 812 of 2048"). Between such operations,
/// and once it goes, the bar shows again what the run set (the image in work of the run's
/// images).
class EngineProgressDisplay {
public:
    explicit EngineProgressDisplay(Program &program);
    ~EngineProgressDisplay();
    EngineProgressDisplay(const EngineProgressDisplay &) = delete;
    EngineProgressDisplay &operator=(const EngineProgressDisplay &) = delete;

private:
    struct BarState {
        int minimum, maximum, value;
        QString format;
    };

    void poll();
    void restore();

    Program &program_;
    QTimer timer_;
    std::optional<BarState> runState_; // what the run showed, kept while the engine's is shown
};
