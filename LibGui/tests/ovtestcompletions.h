#pragma once

#include "textutils.h"

#include <QCompleter>
#include <QStringListModel>

#include <string>
#include <vector>

namespace Orvalin {

using Texts = std::vector<std::string>;

// The completion list a completer matches the field against.
inline Texts completion_list(const QCompleter& completer)
{
    Texts texts;
    if (auto* model = qobject_cast<QStringListModel*>(completer.model()))
        for (const QString& text : model->stringList())
            texts.push_back(ov_from_qstring(text));
    return texts;
}

} // namespace Orvalin
