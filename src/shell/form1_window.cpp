// The main window's layout, screen modes and input hooks.
#include "shell/form1.h"

void Form1::installInputHooks() {}
void Form1::removeKeyboardHook() {}
void Form1::removeWheelHook() {}

void Form1::moveThem(float, float) {}
void Form1::setSize() {}
void Form1::autoHide() {}
void Form1::escaped() {}
void Form1::MouseWheel(int, int, int, int) {}
void Form1::Command1_Click() {}
void Form1::lumoButtons_H7_Click(int) {}
void Form1::Timer8_Timer() {}
void Form1::ShockwaveFlash1_FSCommand(const QString&, const QString&) {}
