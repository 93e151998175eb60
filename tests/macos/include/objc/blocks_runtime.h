// GNUstep's headers include this when the compiler has blocks; the check compiles nothing that
// needs the blocks runtime itself.
#pragma once
