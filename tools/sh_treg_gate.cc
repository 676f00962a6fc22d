// A GCC plugin for the SH cross compiler that switches off the sh_treg_combine2 and
// sh_treg_combine3 passes: from -O1 up they can drop loads when combining T-bit tests, which
// would give the test cartridges wrong code.
#include "gcc-plugin.h"
#include "plugin-version.h"
#include "tree-pass.h"
#include "context.h"

#include <cstring>

int plugin_is_GPL_compatible;

namespace {

void override_gate(void* gcc_data, void*) {
    if (!current_pass || !current_pass->name)
        return;
    if (!std::strcmp(current_pass->name, "sh_treg_combine2") ||
        !std::strcmp(current_pass->name, "sh_treg_combine3"))
        *static_cast<bool*>(gcc_data) = false;
}

} // namespace

int plugin_init(struct plugin_name_args* info, struct plugin_gcc_version* version) {
    if (!plugin_default_version_check(version, &gcc_version))
        return 1;
    register_callback(info->base_name, PLUGIN_OVERRIDE_GATE, override_gate, nullptr);
    return 0;
}
