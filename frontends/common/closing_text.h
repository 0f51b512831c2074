// The line the windowed show leaves on the screen after its end.
#pragma once

// Clears the draw target to black and draws "Thank you for watching Kestle/2" centred in white, with the
// palette that shows it. The caller holds whatever lock guards the screen.
void draw_closing_text();
