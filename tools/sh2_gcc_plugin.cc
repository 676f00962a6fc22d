// A GCC plugin for the SH cross compiler that makes its SH-4 output fit for the SH-2 path of
// the test cartridges:
//
// - it switches off the sh_treg_combine2 and sh_treg_combine3 passes, which from -O1 up can
//   drop loads when they combine T-bit tests;
// - it reserves room behind every dynamic shift (shad, shld). tools/sh2_shifts.py later
//   replaces each of them by up to kShiftRoom SH-2 instructions; so that the compiler's
//   constant pools and branch displacements stay in range, a code-less inline-asm block of
//   that many lines follows each shift, which the compiler counts as that many instructions.
//   It is inserted just before the machine-dependent reorganisation, which places the pools,
//   and again after delay-slot filling for shifts that were copied into a branch's slot.
#include "gcc-plugin.h"
#include "plugin-version.h"
#include "tree-pass.h"
#include "context.h"
#include "tree.h"
#include "rtl.h"
#include "memmodel.h"
#include "emit-rtl.h"
#include "insn-config.h"
#include "recog.h"

#include <cstring>
#include <string>

int plugin_is_GPL_compatible;

namespace {

// Room per shift in instructions: the longest SH-2 replacement plus the nop a shift taken out
// of a delay slot leaves behind, with a margin.
constexpr int kShiftRoom = 32;

bool shift_code[NUM_INSN_CODES];
std::string room_text;

bool mentions_shift(const char* text) {
    return text && (std::strstr(text, "shad") || std::strstr(text, "shld"));
}

// The instruction patterns whose output templates contain a dynamic shift.
void find_shift_codes() {
    for (unsigned c = 0; c < NUM_INSN_CODES; ++c) {
        const insn_data_d& d = insn_data[c];
        bool hit = false;
        if (d.output_format == INSN_OUTPUT_FORMAT_SINGLE)
            hit = mentions_shift(d.output.single);
        else if (d.output_format == INSN_OUTPUT_FORMAT_MULTI)
            for (int a = 0; a < d.n_alternatives; ++a)
                hit = hit || mentions_shift(d.output.multi[a]);
        shift_code[c] = hit;
    }
}

void override_gate(void* gcc_data, void*) {
    if (!current_pass || !current_pass->name)
        return;
    if (!std::strcmp(current_pass->name, "sh_treg_combine2") ||
        !std::strcmp(current_pass->name, "sh_treg_combine3"))
        *static_cast<bool*>(gcc_data) = false;
}

bool is_shift(rtx_insn* insn) {
    int code = recog_memoized(insn);
    return code >= 0 && shift_code[code];
}

// Puts a room block after insn; returns the block.
rtx_insn* add_room(rtx_insn* insn) {
    // The final pass prints the block's source position, so it must have one.
    location_t where = INSN_LOCATION(insn);
    if (where == UNKNOWN_LOCATION)
        where = DECL_SOURCE_LOCATION(current_function_decl);
    rtx room = gen_rtx_ASM_INPUT_loc(VOIDmode, ggc_strdup(room_text.c_str()), where);
    MEM_VOLATILE_P(room) = 1;
    return emit_insn_after(room, insn);
}

const pass_data shift_room_data = {
    RTL_PASS, "sh2_shift_room", OPTGROUP_NONE, TV_NONE, PROP_rtl, 0, 0, 0, 0,
};

// Before the pools are placed: room after every shift.
class ShiftRoomPass : public rtl_opt_pass {
public:
    explicit ShiftRoomPass(gcc::context* ctx) : rtl_opt_pass(shift_room_data, ctx) {}

    unsigned int execute(function*) override {
        for (rtx_insn* insn = get_insns(); insn; insn = NEXT_INSN(insn))
            if (NONDEBUG_INSN_P(insn) && GET_CODE(PATTERN(insn)) != SEQUENCE && is_shift(insn))
                insn = add_room(insn);
        return 0;
    }
};

const pass_data slot_room_data = {
    RTL_PASS, "sh2_slot_room", OPTGROUP_NONE, TV_NONE, PROP_rtl, 0, 0, 0, 0,
};

// After delay slots are filled: a shift copied into a slot from a branch target has no room of
// its own, so the branch gets one (the branch forms are chosen after this).
class SlotRoomPass : public rtl_opt_pass {
public:
    explicit SlotRoomPass(gcc::context* ctx) : rtl_opt_pass(slot_room_data, ctx) {}

    unsigned int execute(function*) override {
        for (rtx_insn* insn = get_insns(); insn; insn = NEXT_INSN(insn)) {
            if (!NONJUMP_INSN_P(insn) || GET_CODE(PATTERN(insn)) != SEQUENCE)
                continue;
            rtx_sequence* seq = as_a<rtx_sequence*>(PATTERN(insn));
            bool shift = false;
            for (int i = 1; i < seq->len(); ++i)
                shift = shift || is_shift(seq->insn(i));
            if (shift)
                insn = add_room(insn);
        }
        return 0;
    }
};

} // namespace

int plugin_init(struct plugin_name_args* info, struct plugin_gcc_version* version) {
    if (!plugin_default_version_check(version, &gcc_version))
        return 1;
    find_shift_codes();
    room_text = "! room for the SH-2 form of the shift above";
    for (int i = 1; i < kShiftRoom; ++i)
        room_text += "\n!";

    register_callback(info->base_name, PLUGIN_OVERRIDE_GATE, override_gate, nullptr);

    static struct register_pass_info room_pass;
    room_pass.pass = new ShiftRoomPass(g);
    room_pass.reference_pass_name = "mach";
    room_pass.ref_pass_instance_number = 1;
    room_pass.pos_op = PASS_POS_INSERT_BEFORE;
    register_callback(info->base_name, PLUGIN_PASS_MANAGER_SETUP, nullptr, &room_pass);

    static struct register_pass_info slot_pass;
    slot_pass.pass = new SlotRoomPass(g);
    slot_pass.reference_pass_name = "dbr";
    slot_pass.ref_pass_instance_number = 1;
    slot_pass.pos_op = PASS_POS_INSERT_AFTER;
    register_callback(info->base_name, PLUGIN_PASS_MANAGER_SETUP, nullptr, &slot_pass);
    return 0;
}
