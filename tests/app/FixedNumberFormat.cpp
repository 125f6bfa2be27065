#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Stored numbers are written in the system's number format; the tests' texts ("98.22") assume
// a full stop, whatever the machine running them uses.
class FixedNumberFormat : public testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

[[maybe_unused]] testing::Environment *const kFixedNumberFormat = testing::AddGlobalTestEnvironment(new FixedNumberFormat);

} // namespace
