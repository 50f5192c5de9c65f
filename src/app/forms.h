#pragma once
class TMainForm;

// Creates the program's other windows after the main window, in their fixed order.
void createForms(TMainForm* mainForm);
