// The full-screen program's console texts.
#pragma once

// The six start-up banner lines (the closing texts repeat the first, the toolkit's and the credit lines).
void print_banner();
// The three paragraphs about the P, R and Q keys.
void print_instructions();
