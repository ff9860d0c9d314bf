#pragma once

#include "model/ZBControl.h"
#include "v_base/v_Scope.h"

#include <msgpack.hpp>

/// The MessagePack record of one control (id, type, properties, values, messages, children): the
/// body of document snapshots and the editor network's single-control updates.
///
/// Packing is deterministic: the same tree always gives the same bytes (fixed element order,
/// shortest integer forms, every float as float32), which the unsaved-changes test relies on.
///
/// Readers raise the library's errors (msgpack::type_error and its relatives) for an element of
/// the wrong type or a record shorter than its layout; what was applied before the fault stays.
/// Not errors: a control record that is not an array of 6 is skipped, a property or value list
/// that is not an array is passed over, property letters other than the six, empty value names
/// and names of values the control lacks are skipped. Main thread only; nothing is logged.
class ZBControlCodec {
public:
    /// Where a packer's bytes go: appended to a buffer, or compared with expected bytes and dropped
    /// (so that a large record can be checked against a kept one without being held twice).
    class Sink {
    public:
        explicit Sink(msgpack::sbuffer& out) : mOut(&out) {}
        Sink(const char* expected, size_t size) : mExpected(expected), mExpectedSize(size) {}
        void write(const char* data, size_t size);
        /// Comparing: whether the bytes written so far are exactly the expected bytes.
        bool Matches() const { return !mDiffers && mWritten == mExpectedSize; }

    private:
        msgpack::sbuffer* mOut = nullptr;
        const char* mExpected = nullptr;
        size_t mExpectedSize = 0;
        size_t mWritten = 0;
        bool mDiffers = false;
    };

private:
    /// Holds a packer's sink so that it is built before the library's packer that refers to it.
    struct SinkHolder {
        explicit SinkHolder(const Sink& from) : sink(from) {}
        Sink sink;
    };

public:
    /// The library's packer, except that every float goes out as float32 (the library writes
    /// whole-numbered floats as integers).
    class Packer : private SinkHolder, public msgpack::packer<Sink> {
    public:
        explicit Packer(msgpack::sbuffer& out) : SinkHolder(Sink(out)), msgpack::packer<Sink>(sink) {}
        /// Compares with the expected bytes instead of writing (see Sink).
        Packer(const char* expected, size_t size)
            : SinkHolder(Sink(expected, size)), msgpack::packer<Sink>(sink) {}
        Packer& pack_float(float value);
        /// A str of the text's bytes.
        Packer& pack_text(const std::string& text);
        /// Comparing: whether everything packed equals the expected bytes.
        bool Matches() const { return sink.Matches(); }
    };

    ZBControlCodec() = delete;

    /// Appends the control's record; the children only when asked for (with the same flags), the
    /// CURRENT slots as text only when asked for, else "0".
    static void PackControl(msgpack::sbuffer& out, const ZBControl& control, bool withChildren,
                            bool withCurrentValues);
    static void PackControl(Packer& packer, const ZBControl& control, bool withChildren,
                            bool withCurrentValues);

    /// Unpacks payload bytes under limits that keep a hostile payload small: no string, binary,
    /// array or map longer than the payload itself, containers nested at most as deep as 64
    /// control records need. Raises the library's errors for bytes that are not one msgpack object
    /// within those limits.
    static msgpack::object_handle Unpack(const char* data, size_t length);
    /// The elements of an array of at least that many; msgpack::type_error for anything else.
    static const msgpack::object* ReadArray(const msgpack::object& object, uint32_t minimum);
    /// The bytes of a str or bin; msgpack::type_error for anything else.
    static std::string ReadText(const msgpack::object& object);

    /// Builds a control from a record and appends it to the parent; its children are read first,
    /// then its properties, values and messages. Returns the new control (null for a skipped record);
    /// a parent that does not take it (a PAGER takes only GROUPs) leaves it unattached. Records
    /// nested more than 64 deep below this one raise msgpack::depth_size_overflow.
    static ZBControl::Ptr UnpackControl(const msgpack::object& record, ZBControl* parent);
    /// Sets or creates the properties of a property-record array.
    static void UnpackProperties(const msgpack::object& element, ZBControl& control);
    /// Sets the values of a value-record array that the control has; never adds a value.
    static void UnpackValues(const msgpack::object& element, ZBControl& control);
    /// Appends the messages of the four message lists.
    static void UnpackMessages(const msgpack::object& element, ZBControl& control);

    /// Whether UnpackValues sets CURRENT slots: on only while the editor network applies a received
    /// snapshot or control update, for the life of the scope ApplyCurrentValues returns.
    static bool GetApplyCurrentValues();
    [[nodiscard]] static v::ScopedValue<bool> ApplyCurrentValues(bool apply = true);

private:
    static ZBControl::Ptr UnpackControl(const msgpack::object& record, ZBControl* parent, int depth);
};
