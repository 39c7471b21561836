// The exports every console module has, found under the prefix its own
// mod_pref names, for the tests that load a console as the host does.
#pragma once

#include <cstdint>
#include <string>

#include "tessary/plugin.h"

struct ConsoleExports {
    const char *const *name = nullptr;
    const char *const *pref = nullptr;
    uint8_t *ttykey = nullptr;
    tty_init_fn ttyinit = nullptr;
    tty_deinit_fn ttydeinit = nullptr;
    tty_loop_fn ttyloop = nullptr;
    tty_in_fn ttyin = nullptr;
    tty_out_fn ttyout = nullptr;
    tty_write_fn ttywrite = nullptr;
    tty_iie_fn ttyiie = nullptr;
};

// `find(name)` gives the symbol, or does not return when there is none.
template <class Find>
ConsoleExports bind_console_exports(Find find) {
    ConsoleExports m;
    m.name = static_cast<const char *const *>(find("mod_name"));
    m.pref = static_cast<const char *const *>(find("mod_pref"));
    const std::string prefix = std::string(*m.pref) + "_";
    m.ttykey = static_cast<uint8_t *>(find(prefix + "ttykey"));
    m.ttyinit = reinterpret_cast<tty_init_fn>(find(prefix + "ttyinit"));
    m.ttydeinit = reinterpret_cast<tty_deinit_fn>(find(prefix + "ttydeinit"));
    m.ttyloop = reinterpret_cast<tty_loop_fn>(find(prefix + "ttyloop"));
    m.ttyin = reinterpret_cast<tty_in_fn>(find(prefix + "ttyin"));
    m.ttyout = reinterpret_cast<tty_out_fn>(find(prefix + "ttyout"));
    m.ttywrite = reinterpret_cast<tty_write_fn>(find(prefix + "ttywrite"));
    m.ttyiie = reinterpret_cast<tty_iie_fn>(find(prefix + "ttyiie"));
    return m;
}
