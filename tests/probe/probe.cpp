// probe: a small program of the test suite that drives every service of the
// platform from typed commands, so that the hosts can be tested end to end
// without the real programs.
//
// It asks "comando?" and reads an integer, again and again:
//   0 ends normally          1 Delay(1500)          2 reads one key from Kbd and writes its code
//   3 waits with KeyPressed  4 two-colour screen, a line and a text
//   5 four-colour screen, palette 4, a disc      6 writes a bell
//   7 draws a long line (no text output)         8 Halt(3)
#include <cstdint>

#include "crt.h"
#include "graph3.h"
#include "kbd.h"
#include "start.h"
#include "runtime.h"

static std::int16_t command = 0;

static void DoCommand() {
    switch (command) {
        case 1: Delay(1500); break;
        case 2: Write(static_cast<std::int32_t>(static_cast<unsigned char>(ReadKbd()))); WriteLn(); break;
        case 3: while (!KeyPressed()) {} WriteLn("tasto"); break;
        case 4: HiRes(); Draw(0, 199, 639, 199, 1); GotoXY(1, 2); Write("HIRES"); break;
        case 5: GraphColorMode(); Palette(4); Circle(100, 100, 3, 1); FillShape(100, 100, 1, 3); break;
        case 6: Write('\a'); break;
        case 7: for (int i = 0; i < 100; ++i) Draw(0, 0, 639, 199, 1); break;
        case 8: Halt(3);
        default: break;
    }
}

static void MainBlock() {
    ClrScr();
    WriteLn("probe");
    do {
        Write("comando? ");
        Read(command);
        DoCommand();
    } while (command != 0);
    Write("fine");
}

int main(int argc, char* argv[]) {
    return pc::run_program(argc, argv, {"probe", "drives the platform's services for the tests"}, MainBlock);
}
