"""The exceptions of the tavelind module."""

from __future__ import annotations


class Error(Exception):
    """Every failure the store reports."""


class FaultError(Error):
    """An anticipated fault (the store's warning box), raised when the store's mode is "raise".

    `code` is the fault's number (1..14, what ErrorCode records), `text` the box's text.
    """

    def __init__(self, code: int, text: str) -> None:
        super().__init__(f"fault {code}: {text}")
        self.code = code
        self.text = text


class AutomationError(Error):
    """A failed call with an automation status (`status`, a 32-bit code)."""

    def __init__(self, status: int, message: str) -> None:
        super().__init__(message)
        self.status = status & 0xFFFFFFFF


class CountOverflowError(AutomationError, OverflowError):
    """A count or position would pass 32 767; nothing changed."""


class TypeMismatchError(AutomationError, TypeError):
    """Two values could not be compared, or a value is of a kind the call cannot take."""


class WrongThreadError(AutomationError, RuntimeError):
    """A store or object used off the thread that made it; nothing was read or changed."""


class UnstorableValueError(AutomationError, ValueError):
    """A value a store file could not keep (see the README's value table); nothing stored."""


class StoreError(Error):
    """A failure of saving, loading or JSON exchange."""


class StoreFileError(StoreError, OSError):
    """The file system refused: `errno`, `strerror` (the system's text), `filename`, `step`."""

    def __init__(self, errno: int, strerror: str, filename: str, step: str, message: str) -> None:
        OSError.__init__(self, errno, strerror, filename)
        self.step = step
        self.message = message

    def __str__(self) -> str:
        return self.message


class StoreFormatError(StoreError, ValueError):
    """Input that is not a store this reader takes: `offset` where reading stopped, `problem`."""

    def __init__(self, offset: int, problem: str, message: str) -> None:
        super().__init__(message)
        self.offset = offset
        self.problem = problem


class UnsavableValueError(StoreError, ValueError):
    """A value that cannot be saved. Positions are 0-based; None where there is none.

    `type_index` and `object_index` are None for a current object outside every type,
    `property_index` None when the current object itself cannot be saved.
    """

    def __init__(self, type_index: int | None, object_index: int | None,
                 property_index: int | None, message: str) -> None:
        super().__init__(message)
        self.type_index = type_index
        self.object_index = object_index
        self.property_index = property_index
