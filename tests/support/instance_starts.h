// Starts of the real program (TOVIK_E2E_CLIENT_PATH) and the program's
// listening end (TOVIK_INSTANCE_CHILD_PATH, tests/support/instance_child.cpp),
// each a process of its own over the test's home folder, with or without a
// private runtime folder. The test defines both paths.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "child_process.h"
#include "temp_folder.h"

namespace tovik::test {

class InstanceStarts {
public:
    InstanceStarts() { ::chmod(Runtime.Path().c_str(), 0700); }

    std::vector<std::string> Environment(bool withRuntime) const {
        return {"HOME=" + std::string(std::getenv("HOME")),
                "XDG_RUNTIME_DIR=" + (withRuntime ? Runtime.Path() : std::string()), "QT_QPA_PLATFORM=offscreen"};
    }
    // The program, listening at SocketPath; its output says what it ran.
    std::unique_ptr<ChildProcess> Program(bool withRuntime, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{TOVIK_INSTANCE_CHILD_PATH};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto program = std::make_unique<ChildProcess>(argv, Environment(withRuntime));
        const std::string said = "listening ";
        const auto line = program->WaitForLine(said);
        EXPECT_TRUE(line) << program->Output();
        if (line) SocketPath = QString::fromStdString(line->substr(said.size()));
        return program;
    }
    // A start with `arguments`, its standard error with its output.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment) {
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", TOVIK_E2E_CLIENT_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(argv, environment);
    }
    struct TEnd {
        std::optional<int> Status;  // nothing when it did not end within its deadlines
        std::string Output;
    };
    // Runs a start to its end: every start ends within its deadlines.
    static TEnd Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        auto start = Start(arguments, environment);
        std::string output = start->OutputToEnd(std::chrono::seconds(15));
        return {start->WaitForExit(std::chrono::seconds(1)), std::move(output)};
    }

    TempFolder Runtime{"tovik-runtime"};
    QString SocketPath;
};

}  // namespace tovik::test
