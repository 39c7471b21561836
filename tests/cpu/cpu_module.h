// Loads a built processor module with the dynamic loader and binds its
// eighteen operations by the prefix it exports, as the host does, and the
// optional interrupt inputs and state exports when it has them.
#pragma once

#include "tessary/plugin.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>

// Holds the loader handle and every bound function pointer; copying is deleted because the
// destructor closes the handle.
struct CpuModule {
    void *handle = nullptr;
    const char *type = nullptr;
    const char *name = nullptr;
    const char *prefix = nullptr;
    cpu_init_fn cpuinit = nullptr;
    cpu_void_fn cpureset = nullptr, cpurun = nullptr;
    cpu_set_fn cpuseta = nullptr, cpusetx = nullptr, cpusety = nullptr, cpusets = nullptr,
               cpusetp = nullptr, cpusetpc = nullptr, cpusetrate = nullptr;
    cpu_void_fn cpugeta = nullptr, cpugetx = nullptr, cpugety = nullptr, cpugets = nullptr,
                cpugetp = nullptr, cpugetpc = nullptr, cpugetrate = nullptr;
    cpu_cycles_fn cpugetcycles = nullptr;
    cpu_line_fn cpuirq = nullptr, cpunmi = nullptr;
    module_state_size_fn statesize = nullptr;
    module_state_save_fn statesave = nullptr;
    module_state_load_fn stateload = nullptr;

    explicit CpuModule(const std::string &path) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(std::string("could not open ") + path + ": " + dlerror());
        // mod_type's address is the string itself, while mod_name and mod_pref hold pointers that
        // are read through. prefix must be set before any bind, since each bound name is built
        // from it.
        type = static_cast<const char *>(data("mod_type"));
        name = *static_cast<const char *const *>(data("mod_name"));
        prefix = *static_cast<const char *const *>(data("mod_pref"));
        // Each required operation throws from the constructor when its export is missing.
        bind(cpureset, "cpureset");
        bind(cpurun, "cpurun");
        bind(cpuinit, "cpuinit");
        bind(cpuseta, "cpuseta");
        bind(cpusetx, "cpusetx");
        bind(cpusety, "cpusety");
        bind(cpusets, "cpusets");
        bind(cpusetp, "cpusetp");
        bind(cpusetpc, "cpusetpc");
        bind(cpusetrate, "cpusetrate");
        bind(cpugeta, "cpugeta");
        bind(cpugetx, "cpugetx");
        bind(cpugety, "cpugety");
        bind(cpugets, "cpugets");
        bind(cpugetp, "cpugetp");
        bind(cpugetpc, "cpugetpc");
        bind(cpugetrate, "cpugetrate");
        bind(cpugetcycles, "cpugetcycles");
        // The optional exports stay null when absent; require_optional_exports turns that into an
        // error for the tests that need them.
        bind_optional(cpuirq, "cpuirq");
        bind_optional(cpunmi, "cpunmi");
        bind_optional(statesize, "statesize");
        bind_optional(statesave, "statesave");
        bind_optional(stateload, "stateload");
    }
    CpuModule(const CpuModule &) = delete;
    CpuModule &operator=(const CpuModule &) = delete;
    ~CpuModule() { dlclose(handle); }

    // Both our processors offer the optional exports; a test of them first
    // makes sure they are there.
    void require_optional_exports() const {
        if (!cpuirq || !cpunmi || !statesize || !statesave || !stateload)
            throw std::runtime_error(std::string(name) + " lacks the interrupt or state exports");
    }

private:
    void *data(const char *symbol) {
        void *address = dlsym(handle, symbol);
        if (!address) throw std::runtime_error(std::string("missing export ") + symbol);
        return address;
    }
    template <class Fn>
    void bind(Fn &fn, const char *bare) {
        // The symbol is the prefix, an underscore and the bare name: with prefix p, "cpurun" is
        // looked up as p_cpurun.
        const std::string symbol = std::string(prefix) + "_" + bare;
        fn = reinterpret_cast<Fn>(data(symbol.c_str()));
    }
    template <class Fn>
    void bind_optional(Fn &fn, const char *bare) {
        const std::string symbol = std::string(prefix) + "_" + bare;
        // dlsym returns null for a missing symbol, which leaves the pointer null instead of
        // throwing.
        fn = reinterpret_cast<Fn>(dlsym(handle, symbol.c_str()));
    }
};
