#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

/// A fresh folder under the system's temporary folder, deleted with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string("morvane-") + (test ? test->name() : "test") + "-" +
                                 std::to_string(random());
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }
    /// The full path of a file in this folder.
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
