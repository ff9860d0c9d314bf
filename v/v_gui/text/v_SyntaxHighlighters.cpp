/*
 * Rewrites a line of source or log text in place, adding colour escapes around the words it
 * recognises. The constructors at the end pair the patterns with colour templates, and
 * RuleHighlighting compiles these pairs once and keeps their order. That order matters, because
 * each rule works on the line as the rule before it left it, escapes included. A pattern used with
 * a template that names $1 must have a group 1 around the text to keep.
 */
#include "v_gui/text/v_SyntaxHighlighters.h"

#include <Poco/RegularExpression.h>

namespace v {

namespace {

// --- Patterns shared by several languages

constexpr std::string_view kNumbers = R"re(\b([0-9]*\.[0-9]+|[0-9]+)\b)re";
// From the first '#' or "//" to the end of the line: preprocessor lines count as comments.
constexpr std::string_view kShaderComments = R"re((\#|//)(.*)$)re";
// The group is required although the whole match is wanted: kKeyword writes back $1, so without a
// group the separator itself would vanish from the line.
constexpr std::string_view kSeparators = R"re((;|,))re";

// --- GLSL

constexpr std::string_view kGLSLKeywords =
    R"re(\b(attribute|const|uniform|varying|continue|do|for|while|switch|case|break|default|if|else|true|false|discard|return|lowp|mediump|highp|precision|in|out|layout|struct)\b)re";
// Shorter alternatives may stand before longer ones because of the closing \b. In "mat3x3",
// mat[234] matches "mat3" but no word ends before the x, so the expression goes on to
// mat[234]x[234].
constexpr std::string_view kGLSLTypes =
    R"re(\b(void|int|float|bool|vec[234]|[ib]vec[234]|mat[234]|mat[234]x[234]|sampler[123]D|sampler[12]DShadow|samplerCube|image[123]D)\b)re";
// Built-in variables and layout qualifiers share this table, so gl_Position gets the same colour
// as sin.
constexpr std::string_view kGLSLFunctions =
    R"re(\b(sin|cos|tan|main|atan|atan2|abs|mod|fract|step|saturate|mix|dot|cross|radians|degrees|asin|acos|pow|exp|log|log2|exp2|sqrt|inversesqrt|sign|floor|ceil|min|max|clamp|smoothstep|length|distance|normalize|reflect|refract|any|all|not|dFdx|dFdy|fwidth|texture|texture[123]D|texelFetch|imageLoad|imageStore|gl_Position|gl_PointSize|gl_ClipVertex|gl_FragColor|gl_FragCoord|gl_FragData|gl_FragDepth|gl_VertexID|gl_InstanceID|gl_DrawID|gl_BaseVertex|gl_BaseInstance|gl_InvocationID|gl_GlobalInvocationID|gl_TessLevelInner|gl_TessLevelOuter|gl_TessCoord|push_constant|binding|location|readonly|writeonly|coherent|volatile|restrict|local_size_x|local_size_y|local_size_z|EmitVertex|EndPrimitive)\b)re";

// --- HLSL

constexpr std::string_view kHLSLKeywords =
    R"re(\b(const|struct|continue|do|for|while|switch|case|break|default|if|else|true|false|discard|return|precision|in|out|inout|static)\b)re";
// The star lets the plain name match as well: float[234]* covers float and float4. A matrix such
// as float4x4 needs its own alternative because of the x.
constexpr std::string_view kHLSLTypes =
    R"re(\b(void|bool[234]*|int[234]*|float[234]*|float[234]x[234]|sampler[123]D|sampler[12]DShadow|samplerCube)\b)re";
constexpr std::string_view kHLSLFunctions =
    R"re(\b(sin|cos|tan|main|atan2|abs|fmod|fract|step|saturate|lerp|dot|cross|radians|degrees|asin|acos|atan|pow|exp|log|log2|exp2|sqrt|inversesqrt|sign|floor|ceil|min|max|clamp|smoothstep|length|distance|normalize|reflect|refract|any|all|not|frac|tex[123]D|POSITION|TEXCOORD[01234]|COLOR[01234]|NORMAL|BLENDWEIGHT)\b)re";

// --- Metal shading language

constexpr std::string_view kMTLSLKeywords =
    R"re(\b(vertex|fragment|kernel|const|constant|struct|template|continue|do|for|while|switch|case|break|default|if|else|true|false|discard|return|device|thread|threadgroup|inline)\b)re";
constexpr std::string_view kMTLSLTypes =
    R"re(\b(using|namespace|void|bool[234]*|int[234]*|uint[234]*|float[234]*|float[234]x[234]|sampler|texture[123]d|texture[123]d_array|texturecube|texturecube_array|typename)\b)re";
constexpr std::string_view kMTLSLFunctions =
    R"re(\b(sin|cos|tan|main|atan|atan2|abs|fmod|fract|step|saturate|mix|dot|cross|radians|degrees|asin|acos|pow|exp|log|log2|exp2|sqrt|inversesqrt|sign|floor|ceil|min|max|clamp|smoothstep|length|distance|normalize|reflect|refract|any|all|not|dFdx|dFdy|fwidth)\b)re";
constexpr std::string_view kMTLSLAttributes =
    R"re(\b(stage_in|position|color|buffer|texture|sampler|patch|function_constant|attribute|raster_order_group|viewport_array_index|thread_position_in_grid|thread_position_in_threadgroup|threads_per_threadgroup|threads_per_simdgroup|thread_index_in_simdgroup|simdgroup_index_in_threadgroup|access::read|access::write|access::read_write)\b)re";

// --- SPIR-V assembly

constexpr std::string_view kSPVKeywords = R"re(\b(Shader|GLSL|GLSL450|Position|PointSize|ClipDistance)\b)re";
constexpr std::string_view kSPVTypes =
    R"re(\b(Fragment|Vertex|Logical|Function|Unknown|UniformConstant|Location|DescriptorSet|OriginUpperLeft|Input|Output|None|Normalize|BuiltIn|ColMajor|Offset|MatrixStride|Block|PushConstant)\b)re";
// \S+ runs to the next white space and then gives back characters until a word ends, so
// "OpReturn;" matches as OpReturn without the semicolon.
constexpr std::string_view kSPVOpcodes = R"re(\b(Op\S+)\b)re";

// --- Lua

constexpr std::string_view kLuaKeywords =
    R"re(\b(local|nil|function|end|do|for|while|break|if|else|elseif|then|true|false|return|not|or|and|repeat|until)\b)re";
constexpr std::string_view kLuaTypes =
    R"re(\b(vec[234]|mat[234]|ColorRGBA|Colors|Rectangle[fi]|Point[234][fi]|VertexBuffer|VertexFormat|VertexAttribute|VertexAttributeType|IndexBuffer|BufferUsage|ClearState|RenderState|DrawState|BlendState|DepthState|CullState|TextureWrap|TextureMinFilter|TextureMagFilter|PrimitiveType)\b)re";
constexpr std::string_view kLuaComments = R"re((--.*)$)re";
// The shortest single- or double-quoted run.
constexpr std::string_view kLuaStrings = R"re((\'.*?\'|\".*?\"))re";
// A name must be followed by one non-word character, which the template puts back.
constexpr std::string_view kLuaFunctions =
    R"re((print|tonumber|tostring|type|assert|error|ipairs|pairs|next|select|unpack|require|\:sub|\:len|math\..*?|table\..*?|string\..*?)(\W))re";

// --- Traffic logs

constexpr std::string_view kLogConnect = R"re(\b(CONNECT|DISCONNECT)\b)re";
constexpr std::string_view kLogDirection = R"re(\b(RECEIVE|SEND)\b)re";
// There is no \b here: a bracket is not a word character, so a boundary before it would demand a
// letter, digit or underscore right in front. As a result MARKER also matches inside a longer
// word.
constexpr std::string_view kLogDimmed = R"re((\(|\)|MARKER))re";
constexpr std::string_view kMIDILogKinds =
    R"re(\b(NOTE_OFF|NOTE_ON|POLYPRESSURE|CONTROLCHANGE|PROGRAMCHANGE|CHANNELPRESSURE|PITCHBEND|SYSTEMEXCLUSIVE|QUARTERFRAME|SONGPOSITION|SONGSELECT|TUNEREQUEST|CLOCK|START|CONTINUE|STOP|ACTIVESENSING|SYSTEMRESET|RPN|NRPN|WARNING|DISCARDED)\b)re";
constexpr std::string_view kMIDILogFields =
    R"re(\b(ENDPOINT|TYPE|CHANNEL|DATA1|DATA2|DATA|PARAMETER|VALUE|CONNECTIONS)\b)re";
constexpr std::string_view kOSCLogKinds =
    R"re(\b(BOOL|NIL|INFINITUM|INT32|INT64|FLOAT|DOUBLE|CHAR|STRING|TIMETAG|BLOB|MIDI|RGBA|SYMBOL|WARNING)\b)re";
constexpr std::string_view kOSCLogFields = R"re(\b(ENDPOINT|ADDRESS|MULTICAST|CONNECTIONS)\b)re";
// BUTTON does not cut BUTTON_UP short: the underscore is a word character, so \b fails after
// BUTTON and the longer names are tried.
constexpr std::string_view kGamePadLogKinds =
    R"re(\b(AXIS|BUTTON|STICK_LEFT_X|STICK_LEFT_Y|STICK_RIGHT_X|STICK_RIGHT_Y|TRIGGER_LEFT|TRIGGER_RIGHT|BUTTON_UP|BUTTON_DOWN|BUTTON_LEFT|BUTTON_RIGHT|BUTTON_A|BUTTON_B|BUTTON_X|BUTTON_Y|BUTTON_STICK_LEFT|BUTTON_STICK_RIGHT|BUMPER_LEFT|BUMPER_RIGHT|BUTTON_START|BUTTON_SELECT|BUTTON_HOME|WARNING)\b)re";
constexpr std::string_view kGamePadLogDirection = R"re(\b(INPUT)\b)re";
constexpr std::string_view kGamePadLogFields = R"re(\b(ENDPOINT|TYPE|VALUE|CONNECTIONS)\b)re";

// The rule table of a traffic log, in the order the rules run.
std::vector<RuleHighlighting::Rule> LogRules(std::string_view direction, std::string_view kinds,
                                             std::string_view fields) {
    // Rules hold views, not copies. The patterns and templates are constants with static storage,
    // so the table stays valid after the return.
    return {{direction, logcolour::kDirection},
            {kLogConnect, logcolour::kConnect},
            {kinds, logcolour::kKind},
            {fields, logcolour::kField},
            {kLogDimmed, logcolour::kDimmed}};
}

using highlight::kFunction;
using highlight::kKeyword;
using highlight::kNumber;
using highlight::kType;

} // namespace

// --- Rule tables

struct RuleHighlighting::Compiled {
    // Option 0 leaves matching case-sensitive, so the log word SEND is coloured and "send" is not.
    // Both texts are copied into the object, which then no longer depends on the views.
    Compiled(std::string_view pattern, std::string_view replacement)
        : expression(std::string(pattern), 0, true), replacement(replacement) {}
    Poco::RegularExpression expression;
    std::string replacement;
};

RuleHighlighting::RuleHighlighting(std::string name, const std::vector<std::string_view>& cutOut,
                                   const std::vector<Rule>& rules)
    : SyntaxHighlighting(std::move(name)) {
    // Cut-out entries get an empty replacement because Highlight uses only their expression.
    for (std::string_view pattern : cutOut)
        mCutOut.push_back(std::make_unique<Compiled>(pattern, std::string_view()));
    for (const Rule& rule : rules)
        mRules.push_back(std::make_unique<Compiled>(rule.pattern, rule.replacement));
}

// Defined here because destroying the unique_ptr members needs the complete Compiled, which the
// header only declares.
RuleHighlighting::~RuleHighlighting() = default;

// For the GLSL line "float x = 1; // a" the comment is taken out first, then 1, float and the
// semicolon are coloured in that order, and the comment comes back last.
void RuleHighlighting::Highlight(std::string& line) {
    // One list per cut-out pattern, local to the call, so nothing carries over from one line to
    // the next.
    std::vector<std::vector<std::string>> cut(mCutOut.size());
    for (std::size_t i = 0; i < mCutOut.size(); ++i)
        ExtractMatches(line, mCutOut[i]->expression, cut[i]);
    // Later rules also see the escapes inserted by earlier ones. A colour code such as cAE81FFFF
    // is one unbroken word, so \b keeps the number rule from matching the 81 inside it. New
    // templates and patterns must keep this so.
    for (const auto& rule : mRules)
        rule->expression.subst(line, rule->replacement, Poco::RegularExpression::RE_GLOBAL);
    // Undoing the last cut first gives each restore the line as its own cut left it, apart from
    // the colours added since. The test comes before the decrement, so the unsigned index ends at
    // 0 and an empty table runs no step.
    for (std::size_t i = mCutOut.size(); i-- > 0;)
        RestoreMatches(line, cut[i], kCommentPrefix, kReset);
}

// --- Languages

SyntaxHighlightingGLSL::SyntaxHighlightingGLSL()
    : RuleHighlighting("GLSL", {kShaderComments},
                       {{kNumbers, kNumber},
                        {kGLSLKeywords, kKeyword},
                        {kGLSLTypes, kType},
                        {kSeparators, kKeyword},
                        {kGLSLFunctions, kFunction}}) {}

SyntaxHighlightingHLSL::SyntaxHighlightingHLSL()
    : RuleHighlighting("HLSL", {kShaderComments},
                       {{kNumbers, kNumber},
                        {kHLSLKeywords, kKeyword},
                        {kHLSLTypes, kType},
                        {kSeparators, kKeyword},
                        {kHLSLFunctions, kFunction}}) {}

// Attributes have their own pattern but share the function colour.
SyntaxHighlightingMTLSL::SyntaxHighlightingMTLSL()
    : RuleHighlighting("MTLSL", {kShaderComments},
                       {{kNumbers, kNumber},
                        {kMTLSLKeywords, kKeyword},
                        {kMTLSLTypes, kType},
                        {kSeparators, kKeyword},
                        {kMTLSLFunctions, kFunction},
                        {kMTLSLAttributes, kFunction}}) {}

SyntaxHighlightingSPV::SyntaxHighlightingSPV()
    : RuleHighlighting(
          "SPV", {kShaderComments},
          {{kNumbers, kNumber}, {kSPVKeywords, kKeyword}, {kSPVTypes, kType}, {kSPVOpcodes, kFunction}}) {}

// Comments are cut before strings, so a quote inside a comment cannot start a string. In
// "math.sin(x)" the lazy part of the function pattern grows up to the first non-word character:
// group 1 is "math.sin" and group 2 the bracket, which stays uncoloured.
SyntaxHighlightingLua::SyntaxHighlightingLua()
    : RuleHighlighting("Lua", {kLuaComments, kLuaStrings},
                       {{kNumbers, kNumber},
                        {kLuaKeywords, kKeyword},
                        {kLuaTypes, kType},
                        {kLuaFunctions, highlight::kLuaFunction}}) {}

// With an empty cut-out list, both the cutting and the restoring loop of Highlight do nothing.
SyntaxHighlightingMIDILog::SyntaxHighlightingMIDILog()
    : RuleHighlighting("MIDI", {}, LogRules(kLogDirection, kMIDILogKinds, kMIDILogFields)) {}

SyntaxHighlightingOSCLog::SyntaxHighlightingOSCLog()
    : RuleHighlighting("OSC", {}, LogRules(kLogDirection, kOSCLogKinds, kOSCLogFields)) {}

// Has its own direction pattern: INPUT is coloured here, while RECEIVE and SEND are not.
SyntaxHighlightingGamePadLog::SyntaxHighlightingGamePadLog()
    : RuleHighlighting("GamePad", {}, LogRules(kGamePadLogDirection, kGamePadLogKinds, kGamePadLogFields)) {}

} // namespace v
