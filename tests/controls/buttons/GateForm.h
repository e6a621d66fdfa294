// A shown form whose first control, a validated check box, can be made to
// refuse validation; the control under test comes second, a plain edit last.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "controls/KxButtons.h"
#include "platform/vcl/TestDriver.h"

class GateForm : public testing::Test {
 protected:
  // Builds the form around a new control of type T and focuses the gate.
  template <class T>
  T* Place(int height = 20) {
    Form.reset(CreateForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 300);
    Gate = new TKxCheckBox(Form.get());
    Add(Gate, 10, 20);
    auto* control = new T(Form.get());
    Add(control, 40, height);
    After = new TEdit(Form.get());
    Add(After, 40 + height + 10, 20);
    Gate->OnValidate = [this](TObject*, bool& valid) {
      ++GateChecks;
      valid = !GateRefuses;
    };
    Form->Show();
    Gate->SetFocus();
    return control;
  }

  TTestDriver Driver;
  std::unique_ptr<TForm> Form;
  TKxCheckBox* Gate = nullptr;
  TEdit* After = nullptr;
  bool GateRefuses = false;
  int GateChecks = 0;

 private:
  void Add(TWinControl* control, int top, int height) {
    control->SetParent(Form.get());
    control->SetBounds(10, top, 150, height);
    control->SetTabStop(true);
  }
};
