// The full-screen program's console texts.
#pragma once

// The six start-up banner lines (the closing texts repeat the first, the toolkit's and the credit lines).
void print_banner();
// After each run of the show: the thanks, then the banner again with the sound library's short notice.
void print_closing_texts();
// The three paragraphs about the P, R and Q keys.
void print_instructions();
