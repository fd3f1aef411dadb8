// The warnings the model asks the user to see (a modal dialog in the application); the model
// reaches them through this interface only, so it shows no window itself and tests see them.
#pragma once

#include <QString>

class ovWarningPresenter {
public:
    virtual ~ovWarningPresenter() = default;
    // A modal warning without a cancel button; returns when the user closed it.
    virtual void warning(const QString& title, const QString& text, const QString& informative) = 0;

    // Not owned; null shows nothing. Main thread only.
    static void setPresenter(ovWarningPresenter* presenter);
    static ovWarningPresenter* presenter();
    // Through the presenter when there is one.
    static void show(const QString& title, const QString& text, const QString& informative);
};
