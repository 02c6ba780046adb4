// Crt: the text screen and the keyboard, as the programs call them.
#pragma once

// Fills the text window with blanks in the text attribute; cursor to (1, 1).
void ClrScr();
// Moves the cursor to (column, row); a cell outside the window is ignored.
void GotoXY(int column, int row);
// Replaces the background bits of the text attribute with colour AND 7.
void TextBackground(int colour);
// Waits ms milliseconds of the program's clock.
void Delay(int ms);
// True while a key is waiting; the key is not taken.
bool KeyPressed();
