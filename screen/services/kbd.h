// Kbd: the keyboard as a character file read without echo.
#pragma once

// Waits for one key and returns its character; an extended key reads as 27.
char ReadKbd();
