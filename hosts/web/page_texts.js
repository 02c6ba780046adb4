  // The page's own texts, in English as the catalogues know them: _() gives
  // each in the reader's language where po/ has it. {name} marks where a
  // value goes. The programs' own screens speak for themselves.
  const TEXTS = {
    loadingHelp: _('Loading…'),
    keyboardHelp: _('Enter confirms, Ctrl+Pause (or Ctrl+Shift+B) interrupts, Shift+Tab goes to the buttons.'),
    keyboardWords: _('While the PC\'s keyboard has the focus, every key goes to the program, Tab and Esc too; Shift+Tab goes back to the page\'s buttons, Tab or a click on the picture comes back.'),
    textViewHint: _('Text shows the screen as large text.'),
    textView: _('Text'),
    screenText: _('The screen as text'),
    announcements: _('Announcements'),
    // Said during the run (at most once a second), at the program's
    // prompts and its end only, or never.
    announce: {
      run: _('always'),
      prompts: _('at prompts'),
      off: _('off'),
    },
    keypadHelp: _('Stop interrupts the program.'),
    ended: _('The program has ended.'),
    endedWithCode: _('The program has ended (exit code {code}).'),
    crashed: _('The program stopped on an internal error.'),
    full: _('Full screen'),
    leaveFull: _('Leave full screen'),
    seedTitle: _(' – seed {seed}'),
    again: _('Run again'),
    save: _('Save the picture'),
    data: _('Download data (CSV)'),
    erase: _('Erase'),
    enter: _('Enter'),
    next: _('Next'),
    stop: _('Stop'),
    keyboard: _('The PC\'s keyboard'),
    refused: {
      encoding: _('Address not valid: «{option}» is not written well.'),
      unknown: _('Address not valid: «{option}» is not an option (keys, clock, speed, trial, seed).'),
      repeated: _('Address not valid: «{option}» comes twice.'),
      malformed: _('Address not valid: «{option}={value}»{hint}'),
      seedFromClock: _('Address not valid: «seed={value}»: here the seed comes from the time of day, chosen with clock=HH:MM:SS.cc.'),
    },
    refusedHint: {
      keys: _(', error at character {at}: {reason}.'),
      clock: _(': the time is written HH:MM:SS.cc.'),
      speed: _(': the speed goes from 0.1 to 100.'),
      trial: _(': the pause after a trial goes from 0 to 60000 ms, in whole ms.'),
      seed: _(': the seed goes from 0 to 4294967295, or random.'),
    },
  };
