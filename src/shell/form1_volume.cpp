// The main window's master-volume panel.
#include "shell/form1.h"

void Form1::refreshVol() {}
void Form1::lumoButtons_H2_Click(int) {}
void Form1::Timer3_Timer() {}
