/* Byte sieve of Eratosthenes, repeated: a processor workload for the benchmark. */
#define SIZE 8192
#define ROUNDS 20
static unsigned char flags[SIZE];

int main(void) {
    unsigned int i, k, count = 0;
    unsigned char round;
    for (round = 0; round < ROUNDS; ++round) {
        count = 0;
        for (i = 0; i < SIZE; ++i) flags[i] = 1;
        for (i = 2; i < SIZE; ++i) {
            if (flags[i]) {
                ++count;
                for (k = i + i; k < SIZE; k += i) flags[k] = 0;
            }
        }
    }
    return count == 1028 ? 0 : 1;
}
