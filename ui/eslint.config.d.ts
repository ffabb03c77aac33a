// Types of what the lint configuration shares with the tests.
export declare const THREE_MATH: readonly string[];
declare const config: unknown;
export default config;
