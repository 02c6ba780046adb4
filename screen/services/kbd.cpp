#include "kbd.h"

#include "the_pc.h"

// An extended key reads as 27, as the keyboard file delivered it.
char ReadKbd() {
    const pc::Key k = pc::read_key();
    return static_cast<char>(k.extended ? 27 : k.code);
}
