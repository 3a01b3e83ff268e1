// Scenarios of the particle scene.
import type { Scenario } from "../scenario";

const scenarios: Scenario[] = [];
export default scenarios;
