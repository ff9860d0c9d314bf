#pragma once

#include "ZBControl.h"

#include <msgpack.hpp>

/// The MessagePack record of one control (id, type, properties, values, messages, children): the
/// body of document snapshots and the editor link's single-control updates.
///
/// Readers raise the library's errors (msgpack::type_error and its relatives) for an element of
/// the wrong type or a record shorter than its layout; a control record that is not an array of 6
/// is skipped.
class ZBControlCodec {
public:
    /// The library's packer, except that every float goes out as float32 (the library writes
    /// whole-numbered floats as integers).
    class Packer : public msgpack::packer<msgpack::sbuffer> {
    public:
        explicit Packer(msgpack::sbuffer& out) : msgpack::packer<msgpack::sbuffer>(out), mOut(out) {}
        Packer& pack_float(float value);
        /// A str of the text's bytes.
        Packer& pack_text(const std::string& text);

    private:
        msgpack::sbuffer& mOut;
    };

    ZBControlCodec() = delete;

    /// Appends the control's record; the children only when asked for (with the same flags), the
    /// CURRENT slots as text only when asked for, else "0".
    static void PackControl(msgpack::sbuffer& out, const ZBControl& control, bool withChildren,
                            bool withCurrentValues);
    static void PackControl(Packer& packer, const ZBControl& control, bool withChildren,
                            bool withCurrentValues);

    /// Builds a control from a record and appends it to the parent; its children are read first,
    /// then its properties, values and messages. Returns the new control (null for a skipped record).
    static ZBControl::Ptr UnpackControl(const msgpack::object& record, ZBControl* parent);
    /// Sets or creates the properties of a property-record array.
    static void UnpackProperties(const msgpack::object& element, ZBControl& control);
    /// Sets or creates the values of a value-record array.
    static void UnpackValues(const msgpack::object& element, ZBControl& control);
    /// Appends the messages of the four message lists.
    static void UnpackMessages(const msgpack::object& element, ZBControl& control);

    /// Whether UnpackValues sets CURRENT slots: on only while the editor link applies a received
    /// snapshot or control update.
    static bool GetApplyCurrentValues();
    static void SetApplyCurrentValues(bool apply);
};
