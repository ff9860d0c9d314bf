/*
 * Defines small handle classes of identical shape, each wrapping a raw pointer to one control. The
 * constructor stores the pointer unchecked and GetControl returns it as given, null included. The
 * classes share no base, so code written for one kind of proxy does not accept another. Copying a
 * proxy copies just the pointer, so both copies refer to the same control.
 */
#pragma once

class ZBControl;

// The objects the script API hands out for a control's properties, values, children and
// messages. Each holds only a pointer back to its control; the script binding gives them their
// operations.

class ZBPropertiesProxy {
public:
    explicit ZBPropertiesProxy(ZBControl* control) : mControl(control) {}
    // A const proxy still yields a mutable control.
    ZBControl* GetControl() const { return mControl; }

private:
    // Not owned: the proxy does not keep the control alive, so the control must still exist
    // whenever this pointer is dereferenced.
    ZBControl* mControl;
};

class ZBValuesProxy {
public:
    explicit ZBValuesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBChildrenProxy {
public:
    explicit ZBChildrenProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBMessagesProxy {
public:
    explicit ZBMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBMIDIMessagesProxy {
public:
    explicit ZBMIDIMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBOSCMessagesProxy {
public:
    explicit ZBOSCMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBLocalMessagesProxy {
public:
    explicit ZBLocalMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBGamePadMessagesProxy {
public:
    explicit ZBGamePadMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};
