#include "shell/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {
ErrorPresenter& presenter()
{
    static ErrorPresenter p;
    return p;
}
}

void setErrorPresenter(ErrorPresenter p) { presenter() = std::move(p); }

void showErrorBox(QWidget* parent, const QString& message)
{
    if (presenter()) {
        presenter()(parent, message);
        return;
    }
    // A busy pointer left by the failed command must not hide the box's buttons.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}
