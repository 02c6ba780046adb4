/*
 * Forwards the programs' screen and keyboard calls to the one PC, whose host must be set first.
 */
#include "crt.h"

#include "the_pc.h"

using pc::the_pc;

void ClrScr() {
    the_pc().machine.clr_scr();
    the_pc().show();
}

void GotoXY(int column, int row) { the_pc().machine.goto_xy(column, row); }

void TextBackground(int colour) { the_pc().machine.text_background(colour); }

void Delay(int ms) {
    // A negative ms would become a huge unsigned wait in the cast below.
    if (ms <= 0) return;
    the_pc().host->delay(the_pc().machine, the_pc().keys, static_cast<std::uint64_t>(ms));
}

bool KeyPressed() {
    pc::ThePc& p = the_pc();
    pc::act_on_break();
    if (p.machine.key_waiting()) return true;
    p.host->wait_for_key(p.machine, p.keys, pc::KeyWait::Poll);
    // A Break may have arrived during the poll, so it is acted on before the answer.
    pc::act_on_break();
    return p.machine.key_waiting();
}
