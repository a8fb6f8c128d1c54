/*
 * Builds a Python callable whose self is a capsule holding a Ticker. A call converts its five
 * arguments, checks the bar, steps the stream and packs the two values into a tuple. Returning
 * None leaves the bar to the caller's slower, checked path, whereas a wrong argument count or a
 * failing stream raises.
 */
#include "python/native/kernel_ticker.h"

#include <exception>
#include <stdexcept>

#include "python/native/bar_rules.h"
#include "python/native/kernel_stream.h"

namespace wvad {

namespace py = pybind11;

namespace {

struct Ticker {
    // Not owned: it stays valid through the counted reference to `owner`.
    KernelStream* stream;
    PyObject* owner;
    PyTypeObject* valuesType;
    bool newBar;
};

// The capsule keeps this pointer rather than a copy, so the name must outlive every capsule.
constexpr const char* kCapsuleName = "wvad.Ticker";

void FreeTicker(PyObject* capsule) {
    auto* ticker = static_cast<Ticker*>(PyCapsule_GetPointer(capsule, kCapsuleName));
    Py_XDECREF(ticker->owner);
    Py_XDECREF(reinterpret_cast<PyObject*>(ticker->valuesType));
    delete ticker;
}

// False for anything but a float or an int (bool, strings, pd.NA, ...).
bool PlainNumber(PyObject* value, double& number) {
    // Subclasses of float pass, but int is matched exactly, because bool is a subclass of int.
    if (PyFloat_Check(value)) {
        number = PyFloat_AS_DOUBLE(value);
        return true;
    }
    if (!PyLong_CheckExact(value)) return false;
    number = PyLong_AsDouble(value);
    // An int too large for a double: the caller's own conversion names it.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    return true;
}

// Built as tuple.__new__ builds a subclass's instance: the type's own
// allocation, then the items.
PyObject* MakeValues(PyTypeObject* type, const arrays::Values& values) {
    PyObject* wvad = PyFloat_FromDouble(values.wvad);
    PyObject* wvadAvg = wvad ? PyFloat_FromDouble(values.wvadAvg) : nullptr;
    PyObject* made = wvadAvg ? type->tp_alloc(type, 2) : nullptr;
    // On failure the floats made so far are still owned here; on success PyTuple_SET_ITEM takes
    // over both references, so nothing is released.
    if (!made) {
        Py_XDECREF(wvad);
        Py_XDECREF(wvadAvg);
        return nullptr;
    }
    PyTuple_SET_ITEM(made, 0, wvad);
    PyTuple_SET_ITEM(made, 1, wvadAvg);
    return made;
}

PyObject* Tick(PyObject* capsule, PyObject* const* args, Py_ssize_t count) {
    const auto* ticker = static_cast<const Ticker*>(PyCapsule_GetPointer(capsule, kCapsuleName));
    if (!ticker) return nullptr;
    if (count != 5) {
        PyErr_Format(PyExc_TypeError, "expected 5 prices (open, high, low, close, volume), got %zd", count);
        return nullptr;
    }
    double prices[5];
    for (int i = 0; i < 5; ++i)
        if (!PlainNumber(args[i], prices[i])) Py_RETURN_NONE;
    // A bar that breaks a rule goes the checked way, which names it.
    if (IsFaultyBar(prices[1], prices[2], prices[4])) Py_RETURN_NONE;
    const arrays::Bar bar{prices[0], prices[1], prices[2], prices[3], prices[4]};
    arrays::Values values{};
    try {
        // Without the interpreter lock other Python threads may reach the same stream, whose mutex
        // then orders the steps. Unwinding takes the lock back before a catch block runs, as
        // PyErr_SetString needs it.
        if (ticker->stream->LongSteps()) {
            py::gil_scoped_release released;
            values = ticker->newBar ? ticker->stream->Append(bar) : ticker->stream->Rewrite(bar);
        } else {
            values = ticker->newBar ? ticker->stream->Append(bar) : ticker->stream->Rewrite(bar);
        }
    } catch (const std::out_of_range&) {
        // Caught ahead of its base std::exception, or a rewrite without bars would become a
        // ValueError.
        PyErr_SetString(PyExc_IndexError, "no bar to rewrite");
        return nullptr;
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ValueError, error.what());
        return nullptr;
    }
    return MakeValues(ticker->valuesType, values);
}

// METH_FASTCALL passes an array and a count, which is not PyCFunction's signature, hence the
// casts. Function objects point to this definition, so it needs static lifetime.
PyMethodDef kTickDef = {"tick", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Tick)), METH_FASTCALL,
                        "tick(open, high, low, close, volume) -> the bar's values, or None for a price that is "
                        "not a float or an int, or a bar that breaks a rule"};

}  // namespace

py::object MakeTicker(py::handle owner, KernelStream& stream, bool newBar, py::handle valuesType) {
    // MakeValues writes the tuple slots directly, so any other type has to be refused here.
    if (!PyType_Check(valuesType.ptr()) ||
        !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(valuesType.ptr()), &PyTuple_Type))
        throw py::type_error("the values' type must be a tuple subclass");
    auto* ticker = new Ticker{&stream, owner.inc_ref().ptr(), reinterpret_cast<PyTypeObject*>(valuesType.inc_ref().ptr()),
                              newBar};
    PyObject* capsule = PyCapsule_New(ticker, kCapsuleName, &FreeTicker);
    // Without a capsule FreeTicker will not run, so both references are given back by hand.
    if (!capsule) {
        Py_DECREF(ticker->owner);
        Py_DECREF(reinterpret_cast<PyObject*>(ticker->valuesType));
        delete ticker;
        throw py::error_already_set();
    }
    // The function takes its own reference to the capsule; if creating it fails, dropping `self`
    // frees the Ticker.
    const py::object self = py::reinterpret_steal<py::object>(capsule);
    PyObject* function = PyCFunction_New(&kTickDef, self.ptr());
    if (!function) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(function);
}

}  // namespace wvad
