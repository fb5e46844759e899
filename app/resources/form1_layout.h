#pragma once
// The built-in layout of TForm1 (form1_layout.cpp): the loader the unit registers, and the
// event bindings it makes, for the checks that read them.

#include "unit1.h"

#include <variant>
#include <vector>

// Builds TForm1 from the built-in layout (app/resources/form1_layout.cpp).
void LoadForm1Layout(TForm &form);
// One event binding of the layout: which handler of TForm1 an event of a component names.
struct LayoutBinding {
    using Handler = std::variant<void (TForm1::*)(TObject *), void (TForm1::*)(TObject *, char &),
                                 void (TForm1::*)(TObject *, TMouseButton, TShiftState, int, int),
                                 void (TForm1::*)(TObject *, TShiftState, int, int),
                                 void (TForm1::*)(TObject *, Word &, TShiftState),
                                 void (TForm1::*)(TObject *, TShiftState, QPoint, QPoint, bool &)>;
    QString component;
    QString event;
    Handler handler;
};
std::vector<LayoutBinding> Form1LayoutBindings();
