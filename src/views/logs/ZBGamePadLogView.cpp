/*
 * Builds the gamepad page by handing the shared page its name and highlighter.
 */
#include "views/logs/ZBGamePadLogView.h"

#include "v_gui/text/v_SyntaxHighlighters.h"

#include <memory>

ZBGamePadLogView::ZBGamePadLogView()
    : ZBAppLogView("gamepadLog", std::make_unique<v::SyntaxHighlightingGamePadLog>()) {}

ZBGamePadLogView::~ZBGamePadLogView() = default;
