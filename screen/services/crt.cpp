#include "screen/crt.h"

#include "screen/platform.h"

using pc::platform;

void ClrScr() {
    platform().machine.clr_scr();
    platform().host->present(platform().machine);
}

void GotoXY(int column, int row) { platform().machine.goto_xy(column, row); }

void TextBackground(int colour) { platform().machine.text_background(colour); }

void Delay(int ms) {
    if (ms <= 0) return;
    platform().host->delay(platform().machine, static_cast<std::uint64_t>(ms));
}

bool KeyPressed() {
    pc::Platform& p = platform();
    pc::act_on_break();
    if (p.machine.key_waiting()) return true;
    p.host->wait_for_key(p.machine, pc::KeyWait::Poll);
    pc::act_on_break();
    return p.machine.key_waiting();
}
