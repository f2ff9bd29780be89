#pragma once

// The CJK recogniser files ("cocr_trad", "cocr_sim", "jocr", "kocr") trained
// from Debian fonts: `glyph_trainer --cjk OUT_DIR [--script NAME]...
// [--quick] [--threads N]`. Writes each file and its manifest
// (NAME.manifest) into OUT_DIR. --quick trains a small file over the first
// 300 Japanese classes, for the trainer's own reproducibility test.
int RunCjkTrainer(int argc, char** argv);
