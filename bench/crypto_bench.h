// Speed of the encryption calls.
#pragma once

// Prints encryptions and decryptions per second for 16-byte and 188-byte texts.
void runCryptoBench();
