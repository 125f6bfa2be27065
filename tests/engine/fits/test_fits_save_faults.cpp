// Saves interrupted by the system: a full disk half-way through, and the program killed mid-save.
#include "FolderContents.h"
#include "TemporaryFolder.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FitsFile.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::AutomationError;
using engine::FitsHeader;
using engine::FitsImageReader;
using engine::Image;

namespace {

/// Runs `child` in a forked process and returns its exit code (or 128 + signal).
template <class Child>
int inChildProcess(Child child) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(FitsSaveFaults, DiskFullHalfWayKeepsTheOldFileAndNamesIt) {
    TemporaryFolder folder;
    const std::string path = folder.file("light 1.fit");
    testfits::writeFits(path, Image(16, 16, 5.0f), 16, {}, 32768);
    const std::string before = fileText(path);
    const std::string reportFile = folder.file("report.txt");

    // The file-size limit stands in for a full disk; it would kill the process with SIGXFSZ,
    // and it must not touch the test runner, hence the child.
    const int code = inChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            engine::writeFits16(path, Image(512, 512, 1234.0f), FitsHeader(), 0, 65535);
        } catch (const AutomationError &error) {
            std::ofstream(reportFile) << error.number() << " " << error.description();
            return 0;
        }
        return 1;
    });
    ASSERT_EQ(code, 0) << "the save did not fail";
    const std::string report = fileText(reportFile);
    EXPECT_EQ(report.rfind("75 ", 0), 0u) << report;
    EXPECT_NE(report.find(path), std::string::npos) << report;
    EXPECT_EQ(fileText(path), before);
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"light 1.fit", "report.txt"}));
}

TEST(FitsSaveFaults, KilledDuringSavesLeavesTheOldOrTheNewFileAndNoStrayFitsFile) {
    TemporaryFolder folder;
    const std::string path = folder.file("master dark.fit");
    const Image first(384, 384, 100.0f), second(384, 384, 200.0f);
    engine::writeFits16(path, first, FitsHeader(), 0, 65535);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0;; ++i)
                engine::writeFits16(path, i % 2 ? first : second, FitsHeader(), 0, 65535);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 45 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const Image read = FitsImageReader(path).readImage();
        EXPECT_TRUE(read.pixels == first.pixels || read.pixels == second.pixels);
        // A temporary file cut off by the kill may stay, but hidden and under a name no
        // FITS listing shows.
        for (const auto &name : folderEntries(folder.path())) {
            if (name == "master dark.fit")
                continue;
            EXPECT_EQ(name.front(), '.') << name;
            EXPECT_EQ(std::filesystem::path(name).extension(), ".tmp") << name;
        }
    }
}
