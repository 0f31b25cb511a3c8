#pragma once

#include <QString>
#include <functional>

class QWidget;

// The application's standard error box: the message alone. Tests replace the presenter to
// collect the messages instead of showing a modal box.
using ErrorPresenter = std::function<void(QWidget* parent, const QString& message)>;
void setErrorPresenter(ErrorPresenter presenter);
void showErrorBox(QWidget* parent, const QString& message);
