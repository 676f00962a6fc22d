// The sound chip's host side: port decoding and address latches, the timers, status, busy and
// load flags, the interrupt output, the FM-to-output rate step, the final mix of the six output
// channels and the saved-state layout.
#include "board/ymf278b/ymf278b.h"

namespace {

// Mix levels 0, -3, ..., -18 dB and off, in 1/2048.
constexpr int32_t kMixGain[8] = {2042, 1444, 1021, 722, 510, 361, 255, 0};
constexpr uint8_t kStateTag[4] = {'Y', 'M', 'F', '1'};

inline int32_t clip16(int32_t v) {
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

int64_t timer_period(const Ymf278b& chip, int t) {
    return t == 0 ? (256 - chip.timer_a) * kYmfTimerAClocks
                  : (256 - chip.timer_b) * kYmfTimerBClocks;
}

void update_irq(Ymf278b& chip, bool force) {
    const uint8_t irq = (chip.flags & 0x60) ? 1 : 0;
    if (irq != chip.irq || force) {
        chip.irq = irq;
        chip.host.update_irq(chip.host.ctx, irq != 0);
    }
}

void write_timer_control(Ymf278b& chip, uint8_t v) {
    if (v & 0x80) {
        chip.flags = 0;
        update_irq(chip, false);
        return;
    }
    // A masked timer neither sets its flag nor raises the interrupt; masking clears the flag.
    chip.flags &= static_cast<uint8_t>(~(v & 0x60));
    for (int t = 0; t < 2; t++) {
        const bool was = chip.timer_ctl & (1 << t);
        const bool run = v & (1 << t);
        if (run && !was)
            chip.host.set_timer(chip.host.ctx, t, timer_period(chip, t));
        else if (!run && was)
            chip.host.set_timer(chip.host.ctx, t, -1);
    }
    chip.timer_ctl = v & 0x63;
    update_irq(chip, false);
}

void write_fm(Ymf278b& chip, uint16_t reg, uint8_t v) {
    switch (reg) {
    case 0x002: chip.timer_a = v; break;
    case 0x003: chip.timer_b = v; break;
    case 0x004: write_timer_control(chip, v); break;
    case 0x105:
        chip.new2 = (v >> 1) & 1;
        if (chip.new2 && !chip.new2_seen) {
            chip.new2_seen = 1;
            chip.ld_once = 1;
        }
        break;
    default: break;
    }
    fm_write(chip.fm, reg, v);
}

uint8_t read_status(Ymf278b& chip) {
    uint8_t s = static_cast<uint8_t>(chip.flags | (chip.irq ? 0x80 : 0));
    if (chip.new2) {
        if (chip.host.is_busy(chip.host.ctx))
            s |= 0x01;
        if (chip.pcm.load_wait || chip.ld_once)
            s |= 0x02;
        chip.ld_once = 0;
    }
    return s;
}

void chip_state(Ymf278b& chip, YmfStream& s) {
    uint8_t tag[4] = {kStateTag[0], kStateTag[1], kStateTag[2], kStateTag[3]};
    ymf_array(s, tag);
    if (s.in && (tag[0] != kStateTag[0] || tag[1] != kStateTag[1] || tag[2] != kStateTag[2] ||
                 tag[3] != kStateTag[3]))
        s.failed = true;
    ymf_field(s, chip.fm_addr);
    ymf_field(s, chip.pcm_addr);
    ymf_field(s, chip.new2);
    ymf_field(s, chip.timer_a);
    ymf_field(s, chip.timer_b);
    ymf_field(s, chip.timer_ctl);
    ymf_field(s, chip.flags);
    ymf_field(s, chip.irq);
    ymf_field(s, chip.new2_seen);
    ymf_field(s, chip.ld_once);
    ymf_field(s, chip.fm_clock);
    ymf_field(s, chip.fm_last.a);
    ymf_field(s, chip.fm_last.b);
    ymf_field(s, chip.fm_last.c);
    ymf_field(s, chip.fm_last.d);
    fm_state(chip.fm, s);
    pcm_state(chip.pcm, s);
    if (s.in) {
        chip.fm_addr &= 0x1FF;
        chip.new2 &= 1;
        chip.timer_ctl &= 0x63;
        chip.flags &= 0x60;
        chip.irq &= 1;
        chip.fm_clock %= kYmfClocksPerFmSample;
        chip.fm_last = FmOutput{clip16(chip.fm_last.a), clip16(chip.fm_last.b),
                                clip16(chip.fm_last.c), clip16(chip.fm_last.d)};
    }
}

} // namespace

void ymf278b_init(Ymf278b& chip, const Ymf278bHost& host) {
    chip.host = host;
    chip.mem =
        PcmMemory{host.ctx, host.external_read, host.external_write, host.memory, host.memory_size};
    ymf278b_reset(chip);
}

void ymf278b_reset(Ymf278b& chip) {
    fm_reset(chip.fm);
    pcm_reset(chip.pcm);
    chip.fm_addr = 0;
    chip.pcm_addr = 0;
    chip.new2 = 0;
    chip.timer_a = chip.timer_b = 0;
    chip.timer_ctl = 0;
    chip.flags = 0;
    chip.new2_seen = 0;
    chip.ld_once = 0;
    chip.fm_clock = 0;
    chip.fm_last = FmOutput{0, 0, 0, 0};
    chip.host.set_timer(chip.host.ctx, 0, -1);
    chip.host.set_timer(chip.host.ctx, 1, -1);
    update_irq(chip, true);
}

uint8_t ymf278b_read(Ymf278b& chip, int port) {
    switch (port & 7) {
    case 0:
    case 2: return read_status(chip);
    case 1:
    case 3: return chip.fm.regs[chip.fm_addr];
    case 5: return pcm_read(chip.pcm, chip.mem, chip.pcm_addr);
    default: return 0xFF;
    }
}

void ymf278b_write(Ymf278b& chip, int port, uint8_t value) {
    switch (port & 7) {
    case 0: chip.fm_addr = value; break;
    case 2:
        // Outside OPL3 mode only 0x105 of the second bank is reachable.
        chip.fm_addr =
            (chip.fm.new_mode || value == 0x05) ? static_cast<uint16_t>(0x100 | value) : value;
        break;
    case 1:
    case 3:
        write_fm(chip, chip.fm_addr, value);
        chip.host.set_busy_end(chip.host.ctx, kYmfFmBusyClocks);
        break;
    case 4:
        if (chip.new2)
            chip.pcm_addr = value;
        break;
    case 5:
        if (chip.new2) {
            pcm_write(chip.pcm, chip.mem, chip.pcm_addr, value);
            chip.host.set_busy_end(chip.host.ctx, kYmfPcmBusyClocks);
        }
        break;
    default: break;
    }
}

void ymf278b_timer_expired(Ymf278b& chip, int timer) {
    const int t = timer & 1;
    if (!(chip.timer_ctl & (1 << t)))
        return;
    const uint8_t mask = t == 0 ? 0x40 : 0x20;
    if (!(chip.timer_ctl & mask))
        chip.flags |= mask;
    chip.host.set_timer(chip.host.ctx, t, timer_period(chip, t));
    update_irq(chip, false);
}

void ymf278b_generate(Ymf278b& chip, int32_t (*out)[kYmfOutputs], int n) {
    const uint8_t f8 = chip.pcm.regs[0xF8];
    const uint8_t f9 = chip.pcm.regs[0xF9];
    const int32_t fm_l = kMixGain[f8 & 7], fm_r = kMixGain[(f8 >> 3) & 7];
    const int32_t pcm_l = kMixGain[f9 & 7], pcm_r = kMixGain[(f9 >> 3) & 7];
    for (int i = 0; i < n; i++) {
        chip.fm_clock += kYmfClocksPerSample;
        while (chip.fm_clock >= kYmfClocksPerFmSample) {
            chip.fm_last = fm_clock(chip.fm);
            chip.fm_clock -= kYmfClocksPerFmSample;
        }
        const PcmOutput p = pcm_clock(chip.pcm, chip.mem);
        // The FM buses at twice the operator scale.
        const FmOutput& f = chip.fm_last;
        const int32_t a = clip16(2 * f.a), b = clip16(2 * f.b);
        out[i][0] = clip16(2 * f.c);
        out[i][1] = clip16(2 * f.d);
        out[i][2] = clip16(p.ext_l);
        out[i][3] = clip16(p.ext_r);
        out[i][4] = clip16((a * fm_l + p.mix_l * pcm_l) >> 11);
        out[i][5] = clip16((b * fm_r + p.mix_r * pcm_r) >> 11);
    }
}

size_t ymf278b_save(Ymf278b& chip, uint8_t* buf) {
    YmfStream s = buf ? ymf_stream_writer(buf) : ymf_stream_measure();
    chip_state(chip, s);
    return s.pos;
}

bool ymf278b_restore(Ymf278b& chip, const uint8_t* data, size_t size) {
    if (!data || size != ymf278b_save(chip, nullptr))
        return false;
    Ymf278b copy = chip;
    YmfStream s = ymf_stream_reader(data, size);
    chip_state(copy, s);
    if (s.failed || s.pos != size)
        return false;
    chip = copy;
    return true;
}
