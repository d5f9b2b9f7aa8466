#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <type_traits>

namespace Kestrova {

// Whom the outcome of a change is for (PendingChanges::submit and submitAction): nobody, or an object that may
// go away before the outcome comes. A receiver given is watched: once it is gone the change's `done` never
// runs, and that holds as well for one that was gone when the change was made, so a callback never reaches
// an object that is no more.
// - Nobody: nothing (nullptr, {}). The `done` runs with every outcome.
// - `this` or another live object: given, and watched from now on.
// - A QPointer: given, whether or not its object still lives; a null one is a receiver that went before the
//   change was made (never "nobody"). Hand a QPointer on as it is, never its raw pointer: a raw null pointer
//   means nobody.
// GUI thread only, as the changes it goes with.
class OutcomeReceiver
{
public:
    OutcomeReceiver() = default;
    OutcomeReceiver(std::nullptr_t) { }
    OutcomeReceiver(const QObject *object)
        : m_object(const_cast<QObject *>(object))
        , m_given(object != nullptr)
    {
    }
    template <typename T>
    OutcomeReceiver(const QPointer<T> &object)
        : m_object(const_cast<std::remove_const_t<T> *>(object.data()))
        , m_given(true)
    {
    }

    // A receiver was given, alive or not.
    bool isGiven() const { return m_given; }
    // A receiver was given and is gone (now or already when it was given).
    bool isGone() const { return m_given && !m_object; }

private:
    QPointer<QObject> m_object;
    bool m_given = false;
};

} // namespace Kestrova
