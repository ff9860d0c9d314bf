/*
 * Supplies the user interface text in English or Japanese, looked up by row number. A compile-time
 * table pairs the two texts of each row, and static assertions tie a row's position to its number,
 * so a lookup is plain indexing without a search. On first use the literals are copied into one
 * array of strings, two slots to a row, which is not modified afterwards. The current language is
 * a single atomic shared by the whole process; it selects the slot at the moment of a lookup, so
 * switching language rebuilds nothing.
 */
#include "model/ZBUIText.h"

#include <array>
#include <atomic>
#include <iterator>

namespace {

// One line of the source table. It holds only a number and two pointers to string literals, so the
// whole table can be a compile-time constant that the assertions below can inspect. The literals
// live as long as the program, and nothing here owns or frees them.
struct Entry {
    // Used only to check the order of the table. Lookups go by position and do not read this
    // field, so a wrong value here would show up in the assertion and not at run time.
    ZBUITextRow::Type row;
    // Some texts are patterns with %s placeholders, which are handed out unfilled. Both languages
    // of a row must keep the same number of placeholders in the same order, because a caller picks
    // the row and not the language: NEWER_VERSION_DETAILS, for example, takes three in each.
    const char* english;
    const char* japanese;
};

// Each row with its English and Japanese text, in the order of the rows.
// clang-format off
constexpr Entry kTexts[] = {
    {ZBUITextRow::LANGUAGE, "Language", "言語"},
    {ZBUITextRow::FILE, "File", "ファイル"},
    {ZBUITextRow::NEW, "New", "新規プロジェクト"},
    {ZBUITextRow::OPEN, "Open", "開く"},
    {ZBUITextRow::OPEN_RECENT, "Open Recent", "最近使ったファイル"},
    {ZBUITextRow::CLEAR_MENU, "Clear Menu", "メニューをクリア"},
    {ZBUITextRow::CLOSE, "Close", "閉じる"},
    {ZBUITextRow::SAVE, "Save", "保存"},
    {ZBUITextRow::SAVE_AS, "Save As", "名前を付けて保存"},
    {ZBUITextRow::FILENAME, "Filename", "ファイル名"},
    {ZBUITextRow::TEMPLATES, "Templates", "テンプレート"},
    {ZBUITextRow::PROJECTS, "Projects", "プロジェクト"},
    {ZBUITextRow::EXPORT, "Export", "書き出し"},
    {ZBUITextRow::QUIT, "Quit Sondrell", "Sondrellを終了"},
    {ZBUITextRow::EDIT, "Edit", "編集"},
    {ZBUITextRow::UNDO, "Undo", "元に戻す"},
    {ZBUITextRow::REDO, "Redo", "やり直す"},
    {ZBUITextRow::CUT, "Cut", "切り取り"},
    {ZBUITextRow::COPY, "Copy", "コピー"},
    {ZBUITextRow::PASTE, "Paste", "貼り付け"},
    {ZBUITextRow::DELETE, "Delete", "削除"},
    {ZBUITextRow::SELECT, "Select", "選択"},
    {ZBUITextRow::DESELECT, "Deselect", "選択解除"},
    {ZBUITextRow::SELECT_NEXT, "Select Next", "次を選択"},
    {ZBUITextRow::SELECT_PREVIOUS, "Select Previous", "前を選択"},
    {ZBUITextRow::SELECT_ALL, "Select All", "すべてを選択"},
    {ZBUITextRow::FIND, "Find", "検索"},
    {ZBUITextRow::FIND_AND_REPLACE, "Find and Replace", "検索と置換"},
    {ZBUITextRow::FIND_NEXT, "Find Next", "次を検索"},
    {ZBUITextRow::FIND_PREVIOUS, "Find Previous", "前を検索"},
    {ZBUITextRow::FORMAT, "Format", "フォーマット"},
    {ZBUITextRow::FONT, "Font", "フォント"},
    {ZBUITextRow::FONT_SIZE, "Font Size", "フォントサイズ"},
    {ZBUITextRow::SIZE, "Size", "サイズ"},
    {ZBUITextRow::BIGGER, "Bigger", "大きく"},
    {ZBUITextRow::SMALLER, "Smaller", "小さく"},
    {ZBUITextRow::VIEW, "View", "表示"},
    {ZBUITextRow::SHOW_TAB_BAR, "Show Tab Bar", "タブバーを表示"},
    {ZBUITextRow::HIDE_TAB_BAR, "Hide Tab Bar", "タブバーを隠す"},
    {ZBUITextRow::SHOW_MESSAGE_PANEL, "Show Message Panel", "メッセージパネルを表示"},
    {ZBUITextRow::HIDE_MESSAGE_PANEL, "Hide Message Panel", "メッセージパネルを隠す"},
    {ZBUITextRow::SHOW_MOBILE_TOOLBAR, "Show Mobile Toolbar", "モバイルツールバーを表示"},
    {ZBUITextRow::STACK, "Stack", "スタック"},
    {ZBUITextRow::SPLIT_VERTICAL, "Split Vertical", "縦に分割"},
    {ZBUITextRow::SPLIT_HORIZONTAL, "Split Horizontal", "横に分割"},
    {ZBUITextRow::HELP, "Help", "ヘルプ"},
    {ZBUITextRow::PRODUCT_HELP, "Sondrell Help", "Sondrellヘルプ"},
    {ZBUITextRow::SCRIPTING_API, "Scripting API", "スクリプトAPI"},
    {ZBUITextRow::CONTACT_US, "Contact Us", "お問い合わせ"},
    {ZBUITextRow::EXAMPLES, "Examples", "サンプル"},
    {ZBUITextRow::COPY_DEBUG_INFORMATION, "Copy Debug Information", "デバッグ情報をコピー"},
    {ZBUITextRow::CHECK_FOR_UPDATES, "Check for Updates...", "アップデートを確認..."},
    {ZBUITextRow::UPDATES, "Updates", "アップデート"},
    {ZBUITextRow::WHATS_NEW, "What's new", "新機能"},
    {ZBUITextRow::ABOUT, "About Sondrell", "Sondrellについて"},
    {ZBUITextRow::WINDOW_LAYOUT, "Window Layout", "ウィンドウレイアウト"},
    {ZBUITextRow::EXPERIMENTAL, "Experimental.", "実験的な機能です。"},
    {ZBUITextRow::REQUIRES_RESTART, "Requires restart.", "再起動が必要です。"},
    {ZBUITextRow::UI_SCALE, "User interface scale", "インターフェースの拡大率"},
    {ZBUITextRow::GRAPHICS_API, "Graphics API", "グラフィックスAPI"},
    {ZBUITextRow::NAME, "Name", "タイトル"},
    {ZBUITextRow::PROJECT, "Project", "プロジェクト"},
    {ZBUITextRow::NAVIGATOR, "Navigator", "ナビゲータ"},
    {ZBUITextRow::DOCUMENT, "Document", "ドキュメント"},
    {ZBUITextRow::DOCUMENT_TREE, "Document Tree", "ドキュメントツリー"},
    {ZBUITextRow::PAGES, "Pages", "ページ"},
    {ZBUITextRow::CONTROL, "Control", "コントロール"},
    {ZBUITextRow::PROPERTIES, "Properties", "プロパティ"},
    {ZBUITextRow::VALUES, "Values", "バリュー"},
    {ZBUITextRow::MESSAGES, "Messages", "メッセージ"},
    {ZBUITextRow::SCRIPT, "Script", "スクリプト"},
    {ZBUITextRow::COMMENTS, "Comments", "コメント"},
    {ZBUITextRow::CREATOR, "Creator", "作成者"},
    {ZBUITextRow::SHOW, "Show", "表示"},
    {ZBUITextRow::SHOW_AFTER_LOADING, "Show after loading", "読み込み後に表示"},
    {ZBUITextRow::ROUTING, "Routing", "ルーティング"},
    {ZBUITextRow::EDITOR_NETWORK, "Editor Network", "エディタネットワーク"},
    {ZBUITextRow::CLIENT, "Client", "クライアント"},
    {ZBUITextRow::SERVER, "Server", "サーバー"},
    {ZBUITextRow::HOST, "Host", "ホスト"},
    {ZBUITextRow::PORT, "Port", "ポート"},
    {ZBUITextRow::MANUAL_CONNECT, "Manual Connect", "手動で接続"},
    {ZBUITextRow::AVAILABLE_SERVERS, "Available Servers", "利用可能なサーバー"},
    {ZBUITextRow::BROWSE, "Browse", "ブラウズ"},
    {ZBUITextRow::MESSAGE_MAPPING, "Message Mapping", "メッセージマッピング"},
    {ZBUITextRow::FONT_VIEWER, "Font Viewer", "フォントビューア"},
    {ZBUITextRow::DEFAULT, "Default", "デフォルト"},
    {ZBUITextRow::MONOSPACED, "Monospaced", "モノスペース"},
    {ZBUITextRow::ADD_MESSAGE, "Add Message", "メッセージを追加"},
    {ZBUITextRow::ADD_PAGE, "Add Page", "ページを追加"},
    {ZBUITextRow::CONNECT, "Connect", "接続する"},
    {ZBUITextRow::CONNECTION, "Connection", "接続"},
    {ZBUITextRow::CONNECTIONS, "Connections", "接続"},
    {ZBUITextRow::CONNECTIONS_DIALOG, "Connections", "接続設定"},
    {ZBUITextRow::SEND, "Send", "送信"},
    {ZBUITextRow::RECEIVE, "Receive", "受信"},
    {ZBUITextRow::CHECKING_FOR_UPDATES, "Checking for Updates...", "アップデートを確認しています..."},
    {ZBUITextRow::UPDATE_ERROR, "Update Error", "アップデートエラー"},
    {ZBUITextRow::NEW_VERSION_AVAILABLE, "A new version of %s is available", "%sの新しいバージョンがあります"},
    {ZBUITextRow::UP_TO_DATE, "You're up to date", "最新の状態です"},
    {ZBUITextRow::UPDATE_INFORMATION_FAILED, "An error occurred while retrieving update information.\nPlease try again later.", "アップデート情報の取得中にエラーが発生しました。\n後でもう一度お試しください。"},
    {ZBUITextRow::NEWER_VERSION_DETAILS, "%s version %s is now available - you have %s.", "%s バージョン %s が利用可能です - 現在のバージョンは %s です。"},
    {ZBUITextRow::NEWEST_VERSION_DETAILS, "%s %s is currently the newest version available.", "%s %s は現在利用できる最新のバージョンです。"},
    {ZBUITextRow::DOWNLOAD, "Download", "ダウンロード"},
    {ZBUITextRow::ALL, "All", "すべて"},
    {ZBUITextRow::VALUE, "Value", "値"},
    {ZBUITextRow::IMAGE, "Image", "画像"},
    {ZBUITextRow::RESOLUTION, "Resolution", "解像度"},
    {ZBUITextRow::WIDTH, "Width", "幅"},
    {ZBUITextRow::HEIGHT, "Height", "高さ"},
    {ZBUITextRow::PREVIEW, "Preview", "プレビュー"},
    {ZBUITextRow::ENABLED, "Enabled", "オン"},
    {ZBUITextRow::DISABLED, "Disabled", "オフ"},
    {ZBUITextRow::LOCKED, "Locked", "ロック"},
    {ZBUITextRow::WATCH_FILE, "Watch File", "ファイルを監視"},
    {ZBUITextRow::INTERNAL_DISPLAY, "Internal Display", "内部ディスプレイ"},
    {ZBUITextRow::EXTERNAL_DISPLAY, "External Display", "外部ディスプレイ"},
    {ZBUITextRow::DISPLAY_OUTPUT, "Output", "最終画像"},
    {ZBUITextRow::DISPLAY_EDITOR, "Editor", "エディタ"},
    {ZBUITextRow::DISPLAY_COMBINED, "Combined", "結合"},
    {ZBUITextRow::LOCAL_SHARING, "Local Sharing", "ローカル共有"},
    {ZBUITextRow::ENABLE_SYPHON_SERVER, "Enable Syphon Server", "Syphonサーバーを有効にする"},
    {ZBUITextRow::ENABLE_SPOUT_SERVER, "Enable Spout Server (OpenGL only)", "Spoutサーバーを有効にする (OpenGLのみ)"},
    {ZBUITextRow::SCALING, "Scaling", "スケーリング"},
    {ZBUITextRow::ANTI_ALIASING, "Anti-Aliasing", "アンチエイリアス"},
    {ZBUITextRow::BACKGROUND, "Background", "背景"},
    {ZBUITextRow::OVERSCAN, "Overscan", "オーバースキャン"},
    {ZBUITextRow::TOGGLE_EDITOR, "Toggle Editor", "エディタの切り替え"},
    {ZBUITextRow::TOGGLE_LOG, "Toggle Log", "ログの切り替え"},
    {ZBUITextRow::TOGGLE_DERIVED_PANEL, "Toggle Dirived Panel", "派生パネルの切り替え"},
    {ZBUITextRow::TOGGLE_INTERFACE, "Toggle Interface", "インターフェースの切り替え"},
    {ZBUITextRow::TOGGLE_MAPPING_PANEL, "Toggle Mapping Panel", "マッピングパネルの切り替え"},
    {ZBUITextRow::TOGGLE_FULL_SCREEN, "Toggle Full Screen", "フルスクリーンの切り替え"},
    {ZBUITextRow::SETTINGS, "Settings", "設定"},
    {ZBUITextRow::PREFERENCES, "Preferences", "環境設定"},
    {ZBUITextRow::GENERAL, "General", "一般"},
    {ZBUITextRow::EDITOR_PREFERENCES, "Editor", "エディタ"},
    {ZBUITextRow::APPEARANCE, "Appearance", "外観"},
    {ZBUITextRow::TEXT_SHADOW, "Text Shadow", "テキストの影"},
    {ZBUITextRow::TEXT_BACKGROUND, "Text Background", "テキストの背景"},
    {ZBUITextRow::HIGHLIGHT_CURRENT_LINE, "Highlight Current Line", "現在の行をハイライト"},
    {ZBUITextRow::PULSE, "Pulse", "パルス"},
    {ZBUITextRow::INDICATE_ERROR_LINE, "Indicate Error Line", "エラー行を表示"},
    {ZBUITextRow::GUTTER, "Gutter", "ガター"},
    {ZBUITextRow::LINE_NUMBERS, "Line Numbers", "行番号"},
    {ZBUITextRow::BEHAVIOUR, "Behaviour", "動作"},
    {ZBUITextRow::WORD_WRAP, "Word Wrap", "折り返し"},
    {ZBUITextRow::CODE_COMPLETION, "Code Completion", "コード補完"},
    {ZBUITextRow::CODE_HIGHLIGHTING, "Code Highlighting", "コードハイライト"},
    {ZBUITextRow::TEXT_PADDING, "Text Padding", "テキストの余白"},
    {ZBUITextRow::PADDING, "Padding", "余白"},
    {ZBUITextRow::TOP, "Top", "上"},
    {ZBUITextRow::BOTTOM, "Bottom", "下"},
    {ZBUITextRow::LEFT, "Left", "左"},
    {ZBUITextRow::RIGHT, "Right", "右"},
    {ZBUITextRow::SCROLLBARS, "Scrollbars", "スクロールバー"},
    {ZBUITextRow::VERTICAL, "Vertical", "垂直"},
    {ZBUITextRow::HORIZONTAL, "Horizontal", "水平"},
    {ZBUITextRow::AUTO, "Auto", "自動"},
    {ZBUITextRow::ALWAYS, "Always", "表示"},
    {ZBUITextRow::NEVER, "Never", "隠す"},
    {ZBUITextRow::SCALING_OUTPUT, "Output", "出力"},
    {ZBUITextRow::FIT, "Fit", "フィット"},
    {ZBUITextRow::FILL, "Fill", "フィル"},
    {ZBUITextRow::STRETCH, "Stretch", "ストレッチ"},
    {ZBUITextRow::CENTER, "Center", "中央"},
    {ZBUITextRow::COLOR, "Color", "色"},
    {ZBUITextRow::RED, "Red", "赤"},
    {ZBUITextRow::GREEN, "Green", "緑"},
    {ZBUITextRow::BLUE, "Blue", "青"},
    {ZBUITextRow::ALPHA, "Alpha", "アルファ"},
    {ZBUITextRow::CONTROL_SURFACE, "Control Surface", "コントロールサーフェス"},
    {ZBUITextRow::MIDI, "MIDI", "MIDI"},
    {ZBUITextRow::OSC, "OSC", "OSC"},
    {ZBUITextRow::AUDIO, "Audio", "オーディオ"},
    {ZBUITextRow::DRIVER, "Driver", "ドライバ"},
    {ZBUITextRow::AUDIO_OUTPUT, "Output", "出力"},
    {ZBUITextRow::OUTPUT_CHANNELS, "Output channels", "出力チャンネル"},
    {ZBUITextRow::INPUT, "Input", "入力"},
    {ZBUITextRow::INPUT_CHANNELS, "Input channels", "入力チャンネル"},
    {ZBUITextRow::SAMPLE_RATE, "Sample rate", "サンプルレート"},
    {ZBUITextRow::LATENCY, "Latency", "レイテンシ"},
    {ZBUITextRow::NONE, "<< none >>", "<< なし >>"},
    {ZBUITextRow::TEST, "Test", "テスト"},
    {ZBUITextRow::SAMPLES_AND_MILLISECONDS, "%s samples (%s ms)", "%s サンプル (%s ミリ秒)"},
    {ZBUITextRow::AUDIO_PROPERTIES, "Properties", "プロパティ"},
    {ZBUITextRow::CREDITS, "Credits", "チーム"},
    {ZBUITextRow::LICENSE_AGREEMENT, "License Agreement", "許諾契約"},
    {ZBUITextRow::PRIVACY_POLICY, "Privacy Policy", "プライバシーポリシー"},
    {ZBUITextRow::ACKNOWLEDGEMENTS, "Acknowledgements", "謝辞"},
    {ZBUITextRow::SUPPORT, "Support", "サポート"},
    {ZBUITextRow::SOCIAL, "Social", "ソーシャル"},
    {ZBUITextRow::USER_MANUAL, "User Manual", "ユーザーマニュアル"},
    {ZBUITextRow::REOPEN_LAST_PROJECT, "Re-open last project on startup", "起動時に前回のプロジェクトを開く"},
    {ZBUITextRow::AUTO_UPDATE, "Automatically check for updates", "自動的にアップデートを確認"},
    {ZBUITextRow::UPDATE_AVAILABLE, "Update available", "アップデートがあります"},
    {ZBUITextRow::USAGE_STATISTICS, "Send anonymous usage statistics", "匿名の使用統計を送信"},
    {ZBUITextRow::DEBUG_LOGGING, "Enable debug logging", "デバッグログを有効にする"},
    {ZBUITextRow::SHOW_LOGS, "Show logs", "ログを表示"},
    {ZBUITextRow::UNSAVED_CHANGES, "The project has been modified!\nDo you want to save your changes?", "プロジェクトが変更されました。\nこのプロジェクトを保存しますか？"},
    {ZBUITextRow::WARNING, "Warning", "警告"},
    {ZBUITextRow::SAVE_BUTTON, "Save", "保存"},
    {ZBUITextRow::CANCEL, "Cancel", "キャンセル"},
    {ZBUITextRow::CLOSE_BUTTON, "Close", "閉じる"},
    {ZBUITextRow::DONT_SAVE, "Don't Save", "保存しない"},
    {ZBUITextRow::DONE, "Done", "完了"},
    {ZBUITextRow::OK, "OK", "OK"},
    {ZBUITextRow::BACK, "Back", "戻る"},
    {ZBUITextRow::IMPORT, "Import", "読み込み"},
    {ZBUITextRow::GAIN, "Gain", "ゲイン"},
    {ZBUITextRow::LOW, "Low", "低域"},
    {ZBUITextRow::MID, "Mid", "中域"},
    {ZBUITextRow::HIGH, "High", "高域"},
    {ZBUITextRow::LOW_GAIN, "Low Gain", "低域ゲイン"},
    {ZBUITextRow::MID_GAIN, "Mid Gain", "中域ゲイン"},
    {ZBUITextRow::HIGH_GAIN, "High Gain", "高域ゲイン"},
    {ZBUITextRow::UPDATE, "Update", "アップデート"},
    {ZBUITextRow::UNKNOWN, "Unknown", "不明"},
    {ZBUITextRow::YEAR, "Year", "年"},
    {ZBUITextRow::MONTH, "Month", "月"},
    {ZBUITextRow::DAY, "Day", "日"},
    {ZBUITextRow::TIME, "Time", "時刻"},
    {ZBUITextRow::HOUR, "Hour", "時"},
    {ZBUITextRow::MINUTE, "Minute", "分"},
    {ZBUITextRow::SECOND, "Second", "秒"},
    {ZBUITextRow::SECONDS_SHORT, "sec.", "秒"},
    {ZBUITextRow::MILLISECOND, "Millisecond", "ミリ秒"},
    {ZBUITextRow::PLAYBACK_CONTROL, "Control", "コントロール"},
    {ZBUITextRow::LOOP, "Loop", "ループ"},
    {ZBUITextRow::SPEED, "Speed", "速度"},
    {ZBUITextRow::POSITION, "Position", "位置"},
    {ZBUITextRow::RANGE, "Range", "範囲"},
    {ZBUITextRow::START, "Start", "開始"},
    {ZBUITextRow::END, "End", "終了"},
    {ZBUITextRow::SPECTRUM, "Spectrum", "スペクトラム"},
    {ZBUITextRow::SPLIT, "Split", "分割"},
    {ZBUITextRow::CHANNEL, "Channel", "チャンネル"},
    {ZBUITextRow::GAMEPAD, "Gamepad", "ゲームパッド"},
    {ZBUITextRow::PREVIOUS, "Previous", "前へ"},
};
// clang-format on

// A row's place in the table is its number.
constexpr bool RowsInOrder() {
    // Runs at compile time, as part of the assertion below. Since it walks the table itself and
    // not the enumeration, it says nothing about rows missing at the end; the size assertion
    // covers those.
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        // The first entry out of place ends the check. If the FILE line were removed, NEW, whose
        // number is 2, would move up to index 1, and 2 != 1 gives false. Two swapped lines fail in
        // the same way.
        if (kTexts[i].row != i)
            return false;
    }
    return true;
}

// Catches what the order check cannot: with the last entry left out, the remaining ones still sit
// at their own numbers, but the table is one shorter than COUNT.
static_assert(std::size(kTexts) == ZBUITextRow::COUNT, "every row has one entry in the table");
// Catches what the size check cannot: swapping two entries keeps the size but would show each row
// the other's text. A new row therefore needs its entry at the same position as in the
// enumeration.
static_assert(RowsInOrder(), "the table lists the rows in their order");

// The current language, kept as an int and written only by SetLanguage, which admits just the two
// known values. Being atomic, it can be read and changed from different threads without a lock. It
// is initialised from a constant, so it already holds English when other static initialisers run.
std::atomic<int> gLanguage{ZBUILanguage::ENGLISH};

// The texts as strings, laid out as English then Japanese for each row: row 0 has slots 0 and 1,
// row 1 has slots 2 and 3. Lookups can then return references without constructing a string on
// each call.
const std::array<std::string, 2 * ZBUIText::kRowCount>& Table() {
    // A function-local static is built by the first call, and the language makes concurrent first
    // callers wait until it is complete. A static initialiser elsewhere that asks for a text early
    // therefore still finds a filled table, whatever the order of initialisation.
    static const std::array<std::string, 2 * ZBUIText::kRowCount> table = [] {
        std::array<std::string, 2 * ZBUIText::kRowCount> texts;
        // Indexes the source table with the same counter, so kRowCount must not exceed the number
        // of entries there.
        for (std::size_t row = 0; row < ZBUIText::kRowCount; ++row) {
            // The position in the source table decides the slots, which is why its order matters.
            // NEW, at position 2, fills slot 4 with "New" and slot 5 with its Japanese text.
            texts[2 * row] = kTexts[row].english;
            texts[2 * row + 1] = kTexts[row].japanese;
        }
        return texts;
    }();
    return table;
}

// Built during static initialisation, before the entry point runs.
[[maybe_unused]] const auto& gTable = Table();

} // namespace

// Reads the current language once per call. The returned reference keeps pointing at the text of
// that language after a later SetLanguage, so text already on display has to be fetched again to
// follow a switch.
const std::string& ZBUIText::Get(std::size_t row) {
    return Get(row, GetLanguage());
}

// Takes the language from the caller and leaves the shared setting alone. The reference stays
// valid until static objects are destroyed at exit, so it need not be copied for normal use.
const std::string& ZBUIText::Get(std::size_t row, ZBUILanguage::Type language) {
    // Static because the function returns a reference: a local string would be gone by the time
    // the caller read it.
    static const std::string kNone;
    // The row is unsigned, so a negative number converted on the way in becomes a huge one and is
    // turned away here as well. The result is an empty text, not an error.
    if (row >= kRowCount)
        return kNone;
    // Japanese takes the odd slot and any other language value the even one, so English is the
    // fallback. For row 3, OPEN, that is slot 7 or slot 6. The highest index reached is 2 *
    // kRowCount - 1, the last slot of the array.
    return Table()[2 * row + (language == ZBUILanguage::JAPANESE ? 1 : 0)];
}

// Accepts a plain number, so a value that matches no language can be passed without a check
// beforehand. The change affects later lookups only, and nothing is notified of it.
void ZBUIText::SetLanguage(int value) {
    // Everything except the Japanese value is stored as English, which keeps unknown numbers out
    // of the shared setting.
    gLanguage = value == ZBUILanguage::JAPANESE ? ZBUILanguage::JAPANESE : ZBUILanguage::ENGLISH;
}

ZBUILanguage::Type ZBUIText::GetLanguage() {
    // The cast needs no range check, because the initial value and SetLanguage both restrict the
    // stored number to one of the two languages.
    return static_cast<ZBUILanguage::Type>(gLanguage.load());
}
