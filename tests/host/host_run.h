// The real tessary run by a test in a directory of its own: a configuration,
// a system ROM, a script for the fixture processor, and the log the fixture
// modules keep of the calls they get.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "process.h"

namespace host_test {

// A run directory with a configuration, a system ROM and a log.
class HostRun {
public:
    HostRun() { fs::create_directory(temp_ / "run"); }

    void configure(const std::string &console, const std::string &cpu, const std::string &slots) {
        write_file(temp_ / "run" / "tessary.ini", "[System]\nConsole=" + console + "\nCPU=" + cpu +
                                                      "\nBIOS=rom.bin\n[SlotCards]\n" + slots);
    }
    void rom(const std::string &image) { write_file(temp_ / "run" / "rom.bin", image); }
    void script(const std::string &lines) { write_file(temp_ / "cpu.script", lines); }

    RunResult run(std::vector<std::string> env) {
        std::error_code ignored;
        fs::remove(temp_ / "calls.log", ignored);
        env.push_back("TESSARY_FIXTURE_LOG=" + (temp_ / "calls.log").string());
        env.push_back("FIXTURE_CPU_SCRIPT=" + (temp_ / "cpu.script").string());
        return run_tessary(temp_, temp_ / "run", env);
    }

    // The log lines that start with one of `prefixes`, or with `prefix`.
    std::vector<std::string> log(const std::vector<std::string> &prefixes) const {
        std::vector<std::string> lines;
        for (const std::string &line : read_lines(temp_ / "calls.log"))
            for (const std::string &prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> log(const std::string &prefix) const {
        return log(std::vector<std::string>{prefix});
    }

    fs::path path(const std::string &name) const { return temp_ / name; }
    fs::path run_path(const std::string &name) const { return temp_ / "run" / name; }

private:
    TempDir temp_;
};

}  // namespace host_test
