#pragma once

#include "client/app/Services.h"

#include <QDialog>

// Base of the windows that the openers show modally: carries the window's tag.
class ModalWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ModalWindow(QWidget *parent = nullptr) : QDialog(parent) {}
    int Tag = 0;
};

// Set by a registry window when it shows; the openers clear it. While set, a registry window's change to its
// list page or of its search text moves the focus to its search box.
bool &registryShown();
