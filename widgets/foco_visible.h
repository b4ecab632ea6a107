// A push button that has the keyboard focus shows it, whichever way the focus
// came to it. Qt's own styles draw a button's focus only after the user has
// moved the focus with Tab; a button that takes the focus when its window
// opens, or after a click, looks like any other, and Space or Enter then
// press it unseen.
#pragma once

namespace widgets {

// Puts the application's style under one that draws the focus of push
// buttons. Once per application; later calls do nothing. TecladoWindows calls
// it, so every window of both programs has it.
void FocoVisibleEnBotones();

}  // namespace widgets
