// Files for card tests: a temporary working directory of each test's own
// (cards read tessary.ini from the current directory), and helpers that
// make the bad inputs a user can hand a card.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace card_test {

class TempWorkDir {
public:
    TempWorkDir() {
        char pattern[] = "/tmp/tessary-card-XXXXXX";
        const char *made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        path_ = made;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempWorkDir() {
        for (const std::string &file : immutable_) set_immutable(file, false);
        std::filesystem::current_path(old_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempWorkDir(const TempWorkDir &) = delete;
    TempWorkDir &operator=(const TempWorkDir &) = delete;

    std::string path(const std::string &name) const { return path_ + "/" + name; }

    // A file nobody may write, not even root: read-only mode bits plus the
    // immutable attribute where the file system has it. False when the file
    // stays writable (then a test of read-only input has nothing to show).
    bool make_read_only(const std::string &name) {
        chmod(name.c_str(), 0444);
        if (set_immutable(name, true)) immutable_.push_back(name);
        int probe = open(name.c_str(), O_WRONLY);
        if (probe >= 0) {
            close(probe);
            return false;
        }
        return true;
    }

private:
    static bool set_immutable(const std::string &name, bool on) {
        int file = open(name.c_str(), O_RDONLY);
        if (file < 0) return false;
        int flags = 0;
        bool ok = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(file);
        return ok;
    }

    std::string path_;
    std::filesystem::path old_;
    std::vector<std::string> immutable_;
};

inline void write_file(const std::string &name, const std::string &content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
}

inline void write_file(const std::string &name, const std::vector<uint8_t> &content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline long file_size(const std::string &name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

inline bool exists(const std::string &name) { return std::filesystem::exists(name); }

}  // namespace card_test
