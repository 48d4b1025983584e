#pragma once

// The static list of class objects: every class object links itself in when
// it is built (newest first) and out when it goes. The framework's start
// registers what the list holds then (RegisterAll), so class objects built
// before main, such as a static registrar, reach the object factory.

#include "Base/ComBase.h"

struct ICAFClassObject;

class CAFClassObject {
public:
    CAFClassObject();
    CAFClassObject(const CAFClassObject&) = delete;
    CAFClassObject& operator=(const CAFClassObject&) = delete;
    virtual ~CAFClassObject();

    // The class object to register for this entry.
    virtual ICAFClassObject* CreateClassObject() = 0;

    // Registers the CreateClassObject of every entry, newest first, with the
    // framework's factory; results are ignored.
    static void RegisterAll();

private:
    CAFClassObject* mNext;
    static CAFClassObject* mHead;
};

// A static registrar: its entry makes a new T (a class object) when the
// framework starts.
template <class T>
class RegisterClassObject : public CAFClassObject {
public:
    ICAFClassObject* CreateClassObject() override { return new T(); }
};
