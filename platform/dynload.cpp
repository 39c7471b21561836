#include "platform/dynload.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/dynload_elf.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSARY_PIN_MODULE_LIBRARIES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARY_PIN_MODULE_LIBRARIES 1
#endif
#endif

#ifdef TESSARY_PIN_MODULE_LIBRARIES
#include <link.h>

#include <set>
#include <string>
#endif

namespace {

#ifdef TESSARY_PIN_MODULE_LIBRARIES
// Under the leak checker the libraries a module brings in stay loaded after
// the module is closed. What they keep to the end of the process then stays
// theirs and the leak report can name them; the module's own memory is still
// checked, as its code and data go with dlclose.
std::set<std::string> loaded_objects() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::set<std::string> *>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

void pin_libraries_loaded_with(void *module, const std::set<std::string> &before) {
    link_map *self = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &self) != 0 || !self) return;
    for (const std::string &name : loaded_objects()) {
        if (before.count(name) || name == self->l_name) continue;
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
#endif

struct ModuleDirectory {
    bool known;
    char path[PATH_MAX + sizeof "/modules"];
};

ModuleDirectory module_directory;

enum class Found { Nothing, Directory, File, Special };

Found what_is_at(const char *path) {
    struct stat info;
    if (stat(path, &info) != 0) return Found::Nothing;
    if (S_ISDIR(info.st_mode)) return Found::Directory;
    return S_ISREG(info.st_mode) ? Found::File : Found::Special;
}

void copy_reason(char *reason, std::size_t reason_size, const char *text) {
    if (reason_size == 0) return;
    std::snprintf(reason, reason_size, "%s", text ? text : "");
}

// Tries "<folder>/<name>" and then "<folder>/<name>.so" (folder may be empty,
// meaning the name is a path already). Returns true when one of them exists,
// with the handle (null if the loader refused it) in *handle.
bool open_first_existing(const char *folder, const char *name, void **handle, char *reason,
                         std::size_t reason_size) {
    static const char *const suffixes[] = {"", ".so"};
    for (const char *suffix : suffixes) {
        char path[PATH_MAX];
        int length = folder[0] ? std::snprintf(path, sizeof path, "%s/%s%s", folder, name, suffix)
                               : std::snprintf(path, sizeof path, "%s%s", name, suffix);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) continue;
        Found found = what_is_at(path);
        // A folder of the module's name is no module; the search goes on.
        if (found == Found::Nothing || found == Found::Directory) continue;
        // A short or foreign file would crash or confuse the loader: it is
        // looked at first (a FIFO or device is refused there too).
        if (!elf_module_check(path, reason, reason_size)) return true;
            // The path always holds a '/', so dlopen takes it as a file and searches nothing.
#ifdef TESSARY_PIN_MODULE_LIBRARIES
        std::set<std::string> before = loaded_objects();
#endif
        *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!*handle) copy_reason(reason, reason_size, dlerror());
#ifdef TESSARY_PIN_MODULE_LIBRARIES
        if (*handle) pin_libraries_loaded_with(*handle, before);
#endif
        return true;
    }
    return false;
}

}  // namespace

const char *dynload_module_dir() {
    if (!module_directory.known) {
        module_directory.known = true;
        char program[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
        if (length > 0) {
            program[length] = '\0';
            char *slash = std::strrchr(program, '/');
            if (slash) *slash = '\0';
            std::snprintf(module_directory.path, sizeof module_directory.path, "%s/modules",
                          program);
        }
    }
    return module_directory.path;
}

void *dynload_open(const char *name, char *reason, std::size_t reason_size) {
    copy_reason(reason, reason_size, "");
    void *handle = nullptr;
    if (!name || !name[0]) return nullptr;
    if (std::strchr(name, '/')) {
        open_first_existing("", name, &handle, reason, reason_size);
        return handle;
    }
    const char *installed = dynload_module_dir();
    if (installed[0] && open_first_existing(installed, name, &handle, reason, reason_size))
        return handle;
    open_first_existing(".", name, &handle, reason, reason_size);
    return handle;
}

void *dynload_symbol(void *handle, const char *symbol) {
    return handle ? dlsym(handle, symbol) : nullptr;
}

void dynload_close(void *handle) {
    if (handle) dlclose(handle);
}
