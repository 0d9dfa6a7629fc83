/*
 * Gives each test a temporary storage folder of its own and helpers to check what was stored and
 * traced. SetUp creates the folder, points storage at it and clears faults, log counts and trace
 * lines left by an earlier test; TearDown ends the capture and deletes the folder. These settings
 * are shared by the whole process, so a fixture overriding either method must call the base
 * version too.
 */
#pragma once
// Shared by the flow tests: a fresh storage folder per test, an in-memory trace and a quiet log.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/storage/storage.h"

namespace flowtest {

struct StorageFixture : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/zoraz-flow-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
        dir = pattern;
        engine::Storage::setStorageFolder(dir);
        engine::Storage::clearFaults();
        engine::Log::setConsoleEnabled(false);
        engine::Log::resetCounts();
        engine::Trace::captureInMemory(true);
        engine::Trace::clearCaptured();
    }
    void TearDown() override {
        engine::Storage::clearFaults();
        engine::Trace::captureInMemory(false);
        engine::Trace::clearCaptured();
        engine::Log::setConsoleEnabled(true);
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return engine::Storage::join(dir, name); }
    std::string read(const std::string& name) const {
        auto t = engine::Storage::readFile(file(name));
        return t.valueOr("<missing>");
    }
    void write(const std::string& name, const std::string& text) const {
        ASSERT_TRUE(engine::Storage::writeFileAtomic(file(name), text));
    }
    // The trace records of one kind, in order.
    static std::vector<std::string> records(const std::string& ev) {
        std::vector<std::string> out;
        for (auto& line : engine::Trace::captured())
            if (line.find("\"ev\":\"" + ev + "\"") != std::string::npos) out.push_back(line);
        return out;
    }
};

} // namespace flowtest
